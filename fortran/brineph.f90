! brineph: pH of hot aqueous NaCl solutions, with and without dissolved CO2.
!
! The Fortran 2008 module over the library's C interface, brineph/brineph_c.h:
! its structs as interoperable derived types, member for member, its statuses
! and its calls, with array forms of the calls and Fortran strings for the
! C ones, and nothing else of its own. The same models, statuses and numbers
! bit for bit as the C and C++ interfaces; brineph/brineph.h says what the
! models compute, their ranges and what each status means. No call prints,
! stops the program or keeps anything between calls; any number of threads may
! call at once.
!
!   use brineph
!   type(brineph_state) :: s
!   type(brineph_speciation_result) :: r
!   s = brineph_state(T_K=373.15d0, P_bar=100d0, mNaCl=1d0, mCO2=1d0)
!   if (brineph_speciate(s, result=r) == BRINEPH_OK) print *, r%pH
!
! Each type starts with the C struct's size, which the calls set: leave it
! alone. A type grows as its C struct does, by members appended at its end.
module brineph
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_f_pointer, c_int, c_int64_t, &
                                         c_long_long, c_null_char, c_ptr, c_size_t, c_sizeof
  implicit none
  private

  public :: brineph_state, brineph_options, brineph_empirical_result, brineph_speciation_result
  public :: brineph_speciate, brineph_empirical, brineph_status_string, brineph_status_detail
  public :: brineph_derivative_detail, brineph_version
  public :: brineph_suspect_molality, brineph_mNaCl_from_wt_pct, brineph_mNaCl_from_g_per_kg_water
  public :: brineph_mNaCl_from_ppm, brineph_P_bar_from_MPa, brineph_P_bar_from_psia
  public :: brineph_T_K_from_C, brineph_T_K_from_F

  ! What became of a state, as enum brineph_status. Only BRINEPH_OK and
  ! BRINEPH_ITERATION_CAP are results.
  integer, parameter, public :: BRINEPH_OK = 0
  integer, parameter, public :: BRINEPH_OUT_OF_RANGE = 1
  integer, parameter, public :: BRINEPH_PRESSURE_BELOW_SATURATION = 2
  integer, parameter, public :: BRINEPH_ITERATION_CAP = 3
  integer, parameter, public :: BRINEPH_NOT_CONVERGED = 4
  integer, parameter, public :: BRINEPH_UNDEFINED = 5
  ! Room for a status detail with its terminating NUL.
  integer, parameter, public :: BRINEPH_DETAIL_SIZE = 64
  ! Solver iterations one speciation state may take by default (work_limit 0).
  integer(c_long_long), parameter, public :: BRINEPH_DEFAULT_WORK_LIMIT = 800000_c_long_long
  ! mCO2 of a CO2-saturated brine: +infinity (the IEEE bits, as a constant).
  real(c_double), parameter, public :: BRINEPH_CO2_SATURATED = &
    transfer(int(z'7FF0000000000000', c_int64_t), 1.0_c_double)

  ! One state: T in K, P in bar, the NaCl and CO2 added per kg of water
  ! (mol/kg H2O).
  type, bind(c) :: brineph_state
    integer(c_int) :: size = 0
    real(c_double) :: T_K
    real(c_double) :: P_bar
    real(c_double) :: mNaCl
    real(c_double) :: mCO2 = 0
  end type brineph_state

  ! The options; every member's zero is its default.
  type, bind(c) :: brineph_options
    integer(c_int) :: size = 0
    integer(c_int) :: extrapolate = 0  ! nonzero: compute outside the advertised range too
    integer(c_int) :: fast = 0         ! speciation: nonzero for the fast mode
    integer(c_int) :: diagnose = 0     ! speciation: keep a not_converged state's failing point
    ! Speciation: the most solver iterations one state may take; 0 means
    ! BRINEPH_DEFAULT_WORK_LIMIT, a negative value gives BRINEPH_UNDEFINED.
    integer(c_long_long) :: work_limit = 0
    integer(c_int) :: derivatives = 0  ! nonzero: the derivative columns and derivative_detail
  end type brineph_options

  ! The empirical model's result: status, in_range (1 or 0), pH,
  ! status_detail (NUL-terminated: brineph_status_detail), then phtable's
  ! further columns of the model by their names. NaN where not computed or
  ! the state has no result.
  type, bind(c) :: brineph_empirical_result
    integer(c_int) :: size = 0
    integer(c_int) :: status
    integer(c_int) :: in_range
    real(c_double) :: pH
    character(kind=c_char) :: status_detail(BRINEPH_DETAIL_SIZE)
    real(c_double) :: rho_g_cm3
    real(c_double) :: density_fallback
    real(c_double) :: logKw
    real(c_double) :: logKs
    real(c_double) :: logKa
    real(c_double) :: logK1
    real(c_double) :: logK2
    real(c_double) :: cubic_D_positive
    real(c_double) :: x1_mol_kg
    real(c_double) :: x2_mol_kg
    real(c_double) :: x3_mol_kg
    ! With the derivatives option: why a derivative is one-sided or NaN
    ! (brineph_derivative_detail), then the derivatives.
    character(kind=c_char) :: derivative_detail(BRINEPH_DETAIL_SIZE)
    real(c_double) :: dpH_dT_K
    real(c_double) :: dpH_dP_bar
    real(c_double) :: dpH_dmNaCl
    real(c_double) :: dpH_dmCO2
  end type brineph_empirical_result

  ! The speciation model's result, laid out as the empirical one's.
  type, bind(c) :: brineph_speciation_result
    integer(c_int) :: size = 0
    integer(c_int) :: status
    integer(c_int) :: in_range
    real(c_double) :: pH
    character(kind=c_char) :: status_detail(BRINEPH_DETAIL_SIZE)
    real(c_double) :: pH_activity
    real(c_double) :: mH_mol_kg
    real(c_double) :: mOH_mol_kg
    real(c_double) :: mHCO3_mol_kg
    real(c_double) :: mCO3_mol_kg
    real(c_double) :: mCO2aq_mol_kg
    real(c_double) :: mCa_mol_kg
    real(c_double) :: mCaHCO3_mol_kg
    real(c_double) :: mCaCO3aq_mol_kg
    real(c_double) :: calcite_mol_kg
    real(c_double) :: CO2gas_mol_kg
    real(c_double) :: mNa_mol_kg
    real(c_double) :: mCl_mol_kg
    real(c_double) :: gammaH
    real(c_double) :: gammaOH
    real(c_double) :: gammaHCO3
    real(c_double) :: gammaCO3
    real(c_double) :: gammaCO2aq
    real(c_double) :: gammaCa
    real(c_double) :: gammaCaHCO3
    real(c_double) :: gammaCaCO3aq
    real(c_double) :: gammaNa
    real(c_double) :: gammaCl
    real(c_double) :: aw
    real(c_double) :: NaCl_dissolved_mol_kg
    real(c_double) :: CO2_dissolved_mol_kg
    real(c_double) :: CO2_gas_mol_kg
    real(c_double) :: yH2O_gas
    real(c_double) :: solver_calls
    real(c_double) :: activity_passes
    real(c_double) :: newton_steps
    character(kind=c_char) :: derivative_detail(BRINEPH_DETAIL_SIZE)
    real(c_double) :: dpH_dT_K
    real(c_double) :: dpH_dP_bar
    real(c_double) :: dpH_dmNaCl
    real(c_double) :: dpH_dmCO2
    real(c_double) :: dpH_activity_dT_K
    real(c_double) :: dpH_activity_dP_bar
    real(c_double) :: dpH_activity_dmNaCl
    real(c_double) :: dpH_activity_dmCO2
    real(c_double) :: dCO2_dissolved_mol_kg_dT_K
    real(c_double) :: dCO2_dissolved_mol_kg_dP_bar
    real(c_double) :: dCO2_dissolved_mol_kg_dmNaCl
    real(c_double) :: dCO2_dissolved_mol_kg_dmCO2
    real(c_double) :: dNaCl_dissolved_mol_kg_dT_K
    real(c_double) :: dNaCl_dissolved_mol_kg_dP_bar
    real(c_double) :: dNaCl_dissolved_mol_kg_dmNaCl
    real(c_double) :: dNaCl_dissolved_mol_kg_dmCO2
  end type brineph_speciation_result

  ! status = brineph_speciate(state, options, result): one state, options
  ! optional (brineph_speciate(s, result=r) for the defaults). The result is
  ! written whole and its status returned.
  ! statuses = brineph_speciate(state, options, result) with rank-1 arrays
  ! state and result: each state(i) into result(i), the statuses returned; a
  ! state without a result element (result smaller than state) is
  ! BRINEPH_UNDEFINED.
  interface brineph_speciate
    module procedure speciate_one, speciate_many
  end interface brineph_speciate

  ! The empirical model, called as brineph_speciate.
  interface brineph_empirical
    module procedure empirical_one, empirical_many
  end interface brineph_empirical

  ! The status detail of a result as a Fortran string, "" where none.
  interface brineph_status_detail
    module procedure speciation_detail, empirical_detail
  end interface brineph_status_detail

  ! The derivative detail of a result as a Fortran string, "" where none.
  interface brineph_derivative_detail
    module procedure speciation_derivative_detail, empirical_derivative_detail
  end interface brineph_derivative_detail

  interface
    integer(c_int) function c_speciate(state, options, result) bind(c, name="brineph_speciate")
      import :: c_int, brineph_state, brineph_options, brineph_speciation_result
      type(brineph_state), intent(in) :: state
      type(brineph_options), intent(in) :: options
      type(brineph_speciation_result), intent(inout) :: result
    end function c_speciate

    integer(c_int) function c_empirical(state, options, result) bind(c, name="brineph_empirical")
      import :: c_int, brineph_state, brineph_options, brineph_empirical_result
      type(brineph_state), intent(in) :: state
      type(brineph_options), intent(in) :: options
      type(brineph_empirical_result), intent(inout) :: result
    end function c_empirical

    type(c_ptr) function c_status_string(status) bind(c, name="brineph_status_string")
      import :: c_int, c_ptr
      integer(c_int), value :: status
    end function c_status_string

    type(c_ptr) function c_version() bind(c, name="brineph_version")
      import :: c_ptr
    end function c_version

    integer(c_size_t) function c_strlen(text) bind(c, name="strlen")
      import :: c_ptr, c_size_t
      type(c_ptr), value :: text
    end function c_strlen

    pure integer(c_int) function c_suspect_molality(m) bind(c, name="brineph_suspect_molality")
      import :: c_double, c_int
      real(c_double), value :: m
    end function c_suspect_molality
  end interface

  ! The conversions of inputs into the state's units (brineph_c.h), as C
  ! functions of one double.
  abstract interface
    pure real(c_double) function c_conversion(x) bind(c)
      import :: c_double
      real(c_double), value :: x
    end function c_conversion
  end interface
  procedure(c_conversion), bind(c, name="brineph_mNaCl_from_wt_pct") :: c_from_wt_pct
  procedure(c_conversion), bind(c, name="brineph_mNaCl_from_g_per_kg_water") :: c_from_g_per_kg
  procedure(c_conversion), bind(c, name="brineph_mNaCl_from_ppm") :: c_from_ppm
  procedure(c_conversion), bind(c, name="brineph_P_bar_from_MPa") :: c_from_MPa
  procedure(c_conversion), bind(c, name="brineph_P_bar_from_psia") :: c_from_psia
  procedure(c_conversion), bind(c, name="brineph_T_K_from_C") :: c_from_C
  procedure(c_conversion), bind(c, name="brineph_T_K_from_F") :: c_from_F

contains

  ! The state and options as the C interface takes them, sized.
  subroutine sized(state, options, s, o)
    type(brineph_state), intent(in) :: state
    type(brineph_options), intent(in), optional :: options
    type(brineph_state), intent(out) :: s
    type(brineph_options), intent(out) :: o
    s = state
    s%size = int(c_sizeof(s), c_int)
    if (present(options)) o = options
    o%size = int(c_sizeof(o), c_int)
  end subroutine sized

  integer function speciate_one(state, options, result) result(status)
    type(brineph_state), intent(in) :: state
    type(brineph_options), intent(in), optional :: options
    type(brineph_speciation_result), intent(out) :: result
    type(brineph_state) :: s
    type(brineph_options) :: o
    call sized(state, options, s, o)
    result%size = int(c_sizeof(result), c_int)
    status = int(c_speciate(s, o, result))
  end function speciate_one

  integer function empirical_one(state, options, result) result(status)
    type(brineph_state), intent(in) :: state
    type(brineph_options), intent(in), optional :: options
    type(brineph_empirical_result), intent(out) :: result
    type(brineph_state) :: s
    type(brineph_options) :: o
    call sized(state, options, s, o)
    result%size = int(c_sizeof(result), c_int)
    status = int(c_empirical(s, o, result))
  end function empirical_one

  function speciate_many(state, options, result) result(statuses)
    type(brineph_state), intent(in) :: state(:)
    type(brineph_options), intent(in), optional :: options
    type(brineph_speciation_result), intent(out) :: result(:)
    integer :: statuses(size(state))
    integer :: i
    statuses = BRINEPH_UNDEFINED
    do i = 1, min(size(state), size(result))
      statuses(i) = speciate_one(state(i), options, result(i))
    end do
  end function speciate_many

  function empirical_many(state, options, result) result(statuses)
    type(brineph_state), intent(in) :: state(:)
    type(brineph_options), intent(in), optional :: options
    type(brineph_empirical_result), intent(out) :: result(:)
    integer :: statuses(size(state))
    integer :: i
    statuses = BRINEPH_UNDEFINED
    do i = 1, min(size(state), size(result))
      statuses(i) = empirical_one(state(i), options, result(i))
    end do
  end function empirical_many

  ! The status's name as phtable prints it ("ok", "out_of_range", ...);
  ! "undefined" for a value that is no status.
  function brineph_status_string(status) result(name)
    integer, intent(in) :: status
    character(len=:), allocatable :: name
    name = from_c(c_status_string(int(status, c_int)))
  end function brineph_status_string

  ! The library's version, "0.2.0".
  function brineph_version() result(version)
    character(len=:), allocatable :: version
    version = from_c(c_version())
  end function brineph_version

  function speciation_detail(result) result(detail)
    type(brineph_speciation_result), intent(in) :: result
    character(len=:), allocatable :: detail
    detail = until_nul(result%status_detail)
  end function speciation_detail

  function empirical_detail(result) result(detail)
    type(brineph_empirical_result), intent(in) :: result
    character(len=:), allocatable :: detail
    detail = until_nul(result%status_detail)
  end function empirical_detail

  function speciation_derivative_detail(result) result(detail)
    type(brineph_speciation_result), intent(in) :: result
    character(len=:), allocatable :: detail
    detail = until_nul(result%derivative_detail)
  end function speciation_derivative_detail

  function empirical_derivative_detail(result) result(detail)
    type(brineph_empirical_result), intent(in) :: result
    character(len=:), allocatable :: detail
    detail = until_nul(result%derivative_detail)
  end function empirical_derivative_detail

  ! Whether a molality is finite and above 20 mol/kg H2O (C's
  ! BRINEPH_SUSPECT_MOLALITY, a name Fortran's case would merge with this
  ! function's): more likely a figure in another unit. Elemental, as the
  ! conversions below (a scalar or an array of any rank).
  elemental logical function brineph_suspect_molality(m)
    real(c_double), intent(in) :: m
    brineph_suspect_molality = c_suspect_molality(m) /= 0
  end function brineph_suspect_molality

  ! mNaCl (mol/kg H2O) from the mass percent of NaCl in the solution (NaN
  ! unless 0 <= w < 100), g of NaCl per kg of water, mg of NaCl per kg of
  ! solution (ppm; NaN unless 0 <= c < 1e6).
  elemental real(c_double) function brineph_mNaCl_from_wt_pct(w)
    real(c_double), intent(in) :: w
    brineph_mNaCl_from_wt_pct = c_from_wt_pct(w)
  end function brineph_mNaCl_from_wt_pct

  elemental real(c_double) function brineph_mNaCl_from_g_per_kg_water(g)
    real(c_double), intent(in) :: g
    brineph_mNaCl_from_g_per_kg_water = c_from_g_per_kg(g)
  end function brineph_mNaCl_from_g_per_kg_water

  elemental real(c_double) function brineph_mNaCl_from_ppm(c)
    real(c_double), intent(in) :: c
    brineph_mNaCl_from_ppm = c_from_ppm(c)
  end function brineph_mNaCl_from_ppm

  ! P_bar from MPa and psia (absolute pressures).
  elemental real(c_double) function brineph_P_bar_from_MPa(P_MPa)
    real(c_double), intent(in) :: P_MPa
    brineph_P_bar_from_MPa = c_from_MPa(P_MPa)
  end function brineph_P_bar_from_MPa

  elemental real(c_double) function brineph_P_bar_from_psia(P_psia)
    real(c_double), intent(in) :: P_psia
    brineph_P_bar_from_psia = c_from_psia(P_psia)
  end function brineph_P_bar_from_psia

  ! T_K from degrees Celsius and Fahrenheit.
  elemental real(c_double) function brineph_T_K_from_C(T_C)
    real(c_double), intent(in) :: T_C
    brineph_T_K_from_C = c_from_C(T_C)
  end function brineph_T_K_from_C

  elemental real(c_double) function brineph_T_K_from_F(T_F)
    real(c_double), intent(in) :: T_F
    brineph_T_K_from_F = c_from_F(T_F)
  end function brineph_T_K_from_F

  ! A NUL-terminated C string of the library.
  function from_c(text) result(s)
    type(c_ptr), intent(in) :: text
    character(len=:), allocatable :: s
    character(kind=c_char), pointer :: chars(:)
    call c_f_pointer(text, chars, [c_strlen(text)])
    s = until_nul(chars)
  end function from_c

  ! The characters of an array before its first NUL.
  function until_nul(chars) result(s)
    character(kind=c_char), intent(in) :: chars(:)
    character(len=:), allocatable :: s
    integer :: i, n
    n = size(chars)
    do i = 1, size(chars)
      if (chars(i) == c_null_char) then
        n = i - 1
        exit
      end if
    end do
    allocate(character(len=n) :: s)
    do i = 1, n
      s(i:i) = chars(i)
    end do
  end function until_nul

end module brineph
