"""The type stubs beside the imported package describe its public names and
functions as they are: the same names, parameters, kinds and defaults."""

import ast
import inspect
from pathlib import Path

import pytest

import brineph

STUB = Path(brineph.__file__).with_suffix(".pyi")


def stub_tree():
    return ast.parse(STUB.read_text(encoding="utf-8"))


def test_stubs_and_their_marker_are_beside_the_package():
    assert STUB.is_file() and (STUB.parent / "py.typed").is_file()


def test_every_public_name_has_a_stub():
    names = set()
    for node in stub_tree().body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    assert set(brineph.__all__) <= names


@pytest.mark.parametrize(
    "name", ["speciate", "empirical", "frame", "columns", "mNaCl_from_wt_pct", "T_K_from_F"]
)
def test_stub_signature_is_the_functions(name):
    (node,) = [n for n in stub_tree().body if isinstance(n, ast.FunctionDef) and n.name == name]
    args = node.args
    positional = [a.arg for a in args.args]
    defaults = [None] * (len(args.args) - len(args.defaults)) + list(args.defaults)
    stub = [(a, "positional", d) for a, d in zip(positional, defaults)]
    stub += [(a.arg, "keyword", d) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    if args.kwarg:
        stub.append((args.kwarg.arg, "keywords", None))
    actual = inspect.signature(getattr(brineph, name)).parameters.values()
    kinds = {inspect.Parameter.KEYWORD_ONLY: "keyword", inspect.Parameter.VAR_KEYWORD: "keywords"}
    assert [(s[0], s[1]) for s in stub] == [(p.name, kinds.get(p.kind, "positional")) for p in actual]
    for (arg, _, default), parameter in zip(stub, actual):
        if default is None:
            assert parameter.default is parameter.empty, arg
        else:
            assert ast.literal_eval(default) == parameter.default, arg
