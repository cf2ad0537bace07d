! The Fortran module against phtable: computes the states of a phtable table
! of one model with the module's array form and compares every column that
! phtable writes, by its name, bit for bit (a NaN with an empty cell or nan).
!   compare_phtable MODEL TABLE [extrapolate] [fast] [diagnose] [derivatives]
program compare_phtable
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t
  use, intrinsic :: ieee_arithmetic, only: ieee_is_nan, ieee_quiet_nan, ieee_value
  use brineph
  implicit none
  integer, parameter :: line_max = 16384, cells_max = 80, cell_max = 64, shown_max = 20
  character(len=line_max) :: line
  character(len=cell_max) :: names(cells_max), cells(cells_max), model, arg
  character(len=4096) :: table
  type(brineph_options) :: options
  type(brineph_state), allocatable :: states(:)
  type(brineph_speciation_result), allocatable :: speciation(:)
  type(brineph_empirical_result), allocatable :: empirical(:)
  integer, allocatable :: statuses(:)
  integer :: columns, rows, row, i, k, unit, ios, mismatches, short(2)

  call get_command_argument(1, model)
  call get_command_argument(2, table)
  do i = 3, command_argument_count()
    call get_command_argument(i, arg)
    select case (arg)
    case ('extrapolate')
      options%extrapolate = 1
    case ('fast')
      options%fast = 1
    case ('diagnose')
      options%diagnose = 1
    case ('derivatives')
      options%derivatives = 1
    case default
      error stop 'compare_phtable: unknown option'
    end select
  end do
  if (model /= 'speciation' .and. model /= 'empirical') error stop 'compare_phtable: no model'
  call check_conversions()

  open(newunit=unit, file=trim(table), status='old', action='read')
  read(unit, '(a)') line
  call split(line, names, columns)
  rows = 0
  do
    read(unit, '(a)', iostat=ios) line
    if (ios /= 0) exit
    rows = rows + 1
  end do
  allocate(states(rows), speciation(rows), empirical(rows), statuses(rows))

  rewind(unit)
  read(unit, '(a)') line
  do row = 1, rows
    read(unit, '(a)') line
    call split(line, cells, k)
    if (k /= columns) error stop 'compare_phtable: a row of another width than the header'
    states(row) = brineph_state(T_K=number(cell('T_K')), P_bar=number(cell('P_bar')), &
                                mNaCl=number(cell('mNaCl')), mCO2=number(cell('mCO2')))
  end do
  if (model == 'speciation') then
    statuses = brineph_speciate(states, options, speciation)
  else
    statuses = brineph_empirical(states, options, empirical)
  end if

  ! A state without a result element is undefined, the others as before.
  if (rows >= 2) then
    if (model == 'speciation') then
      short = brineph_speciate(states(1:2), options, speciation(1:1))
    else
      short = brineph_empirical(states(1:2), options, empirical(1:1))
    end if
    if (short(1) /= statuses(1) .or. short(2) /= BRINEPH_UNDEFINED) then
      error stop 'compare_phtable: a state without a result element'
    end if
  end if

  mismatches = 0
  rewind(unit)
  read(unit, '(a)') line
  do row = 1, rows
    read(unit, '(a)') line
    call split(line, cells, k)
    do k = 1, columns
      call compare(row, names(k), cells(k))
    end do
  end do
  close(unit)
  deallocate(states, speciation, empirical, statuses)  ! main program variables live on
  if (mismatches > 0) then
    print '(a, i0, a)', 'compare_phtable: ', mismatches, ' cells differ'
    error stop 1
  end if
  print '(a, i0, 3a)', 'compare_phtable: ', rows, ' rows of ', trim(model), ', every column equal'

contains

  ! The module's conversions, elemental, against values exact in binary and
  ! the README's hand-worked 3 wt% NaCl.
  subroutine check_conversions()
    real(c_double) :: T_K(2), m
    T_K = brineph_T_K_from_F([212d0, 32d0])
    m = brineph_mNaCl_from_wt_pct(3d0)
    if (.not. same_bits(T_K(1), brineph_T_K_from_C(100d0)) .or. &
        .not. same_bits(T_K(2), 273.15d0) .or. &
        .not. same_bits(brineph_P_bar_from_MPa(15d0), 150d0) .or. abs(m - 0.5291966d0) > 1d-7 .or. &
        .not. same_bits(brineph_mNaCl_from_g_per_kg_water(58.443d0), 1d0) .or. &
        .not. ieee_is_nan(brineph_mNaCl_from_ppm(1d6)) .or. &
        abs(brineph_P_bar_from_psia(14.5d0) - 0.99973980750941d0) > 1d-13 .or. &
        any(brineph_suspect_molality([20d0, 20.5d0, BRINEPH_CO2_SATURATED]) .neqv. &
            [.false., .true., .false.])) then
      error stop 'compare_phtable: the conversions'
    end if
  end subroutine check_conversions

  ! The cells of a CSV line without quoted fields.
  subroutine split(text, out, count)
    character(len=*), intent(in) :: text
    character(len=cell_max), intent(out) :: out(:)
    integer, intent(out) :: count
    integer :: start, comma
    count = 0
    start = 1
    do
      comma = index(text(start:), ',')
      count = count + 1
      if (count > size(out)) error stop 'compare_phtable: too many columns'
      if (comma == 0) then
        out(count) = text(start:len_trim(text))
        exit
      end if
      out(count) = text(start:start + comma - 2)
      start = start + comma
    end do
  end subroutine split

  ! The current row's cell in the column of that name.
  function cell(name) result(text)
    character(len=*), intent(in) :: name
    character(len=cell_max) :: text
    integer :: j
    do j = 1, columns
      if (names(j) == name) then
        text = cells(j)
        return
      end if
    end do
    error stop 'compare_phtable: a state column is missing'
  end function cell

  ! A cell's number: NaN for an empty cell or nan, sat for a CO2-saturated
  ! brine, 17 digits read back exactly.
  real(c_double) function number(text)
    character(len=*), intent(in) :: text
    if (len_trim(text) == 0 .or. text == 'nan') then
      number = ieee_value(number, ieee_quiet_nan)
    else if (text == 'sat') then
      number = BRINEPH_CO2_SATURATED
    else
      read(text, *) number
    end if
  end function number

  logical function same_bits(a, b)
    real(c_double), intent(in) :: a, b
    same_bits = (ieee_is_nan(a) .and. ieee_is_nan(b)) .or. &
                transfer(a, 0_c_int64_t) == transfer(b, 0_c_int64_t)
  end function same_bits

  subroutine differs(row, name, expected, got)
    integer, intent(in) :: row
    character(len=*), intent(in) :: name, expected, got
    mismatches = mismatches + 1
    if (mismatches <= shown_max) then
      print '(a, i0, 6a)', 'row ', row, ', ', trim(name), ': phtable ', trim(expected), &
            ', module ', trim(got)
    end if
  end subroutine differs

  subroutine compare(row, name, text)
    integer, intent(in) :: row
    character(len=*), intent(in) :: name, text
    character(len=cell_max) :: got, derivative_detail
    real(c_double) :: value
    logical :: known
    integer :: status, in_range
    if (model == 'speciation') then
      status = speciation(row)%status
      in_range = speciation(row)%in_range
      got = brineph_status_detail(speciation(row))
      derivative_detail = brineph_derivative_detail(speciation(row))
      call speciation_value(speciation(row), name, value, known)
    else
      status = empirical(row)%status
      in_range = empirical(row)%in_range
      got = brineph_status_detail(empirical(row))
      derivative_detail = brineph_derivative_detail(empirical(row))
      call empirical_value(empirical(row), name, value, known)
    end if
    select case (name)
    case ('T_K', 'P_bar', 'mNaCl', 'mCO2')
    case ('model')
      if (text /= model) call differs(row, name, text, model)
    case ('status')
      if (status /= statuses(row)) call differs(row, name, 'the returned status', 'another')
      if (text /= brineph_status_string(status)) then
        call differs(row, name, text, brineph_status_string(status))
      end if
    case ('in_range')
      write(got, '(i0)') in_range
      if (text /= got) call differs(row, name, text, got)
    case ('status_detail')
      if (text /= got) call differs(row, name, text, got)
    case ('derivative_detail')
      if (text /= derivative_detail) call differs(row, name, text, derivative_detail)
    case default
      if (.not. known) then
        if (len_trim(text) /= 0) call differs(row, name, text, 'no such member')
      else if (.not. same_bits(number(text), value)) then
        write(got, '(es25.17)') value
        call differs(row, name, text, got)
      end if
    end select
  end subroutine compare

  ! The member of a result by its phtable name.
  subroutine empirical_value(r, name, value, known)
    type(brineph_empirical_result), intent(in) :: r
    character(len=*), intent(in) :: name
    real(c_double), intent(out) :: value
    logical, intent(out) :: known
    known = .true.
    select case (name)
    case ('pH');               value = r%pH
    case ('rho_g_cm3');        value = r%rho_g_cm3
    case ('density_fallback'); value = r%density_fallback
    case ('logKw');            value = r%logKw
    case ('logKs');            value = r%logKs
    case ('logKa');            value = r%logKa
    case ('logK1');            value = r%logK1
    case ('logK2');            value = r%logK2
    case ('cubic_D_positive'); value = r%cubic_D_positive
    case ('x1_mol_kg');        value = r%x1_mol_kg
    case ('x2_mol_kg');        value = r%x2_mol_kg
    case ('x3_mol_kg');        value = r%x3_mol_kg
    case ('dpH_dT_K');         value = r%dpH_dT_K
    case ('dpH_dP_bar');       value = r%dpH_dP_bar
    case ('dpH_dmNaCl');       value = r%dpH_dmNaCl
    case ('dpH_dmCO2');        value = r%dpH_dmCO2
    case default
      value = 0
      known = .false.
    end select
  end subroutine empirical_value

  subroutine speciation_value(r, name, value, known)
    type(brineph_speciation_result), intent(in) :: r
    character(len=*), intent(in) :: name
    real(c_double), intent(out) :: value
    logical, intent(out) :: known
    known = .true.
    select case (name)
    case ('pH');                    value = r%pH
    case ('pH_activity');           value = r%pH_activity
    case ('mH_mol_kg');             value = r%mH_mol_kg
    case ('mOH_mol_kg');            value = r%mOH_mol_kg
    case ('mHCO3_mol_kg');          value = r%mHCO3_mol_kg
    case ('mCO3_mol_kg');           value = r%mCO3_mol_kg
    case ('mCO2aq_mol_kg');         value = r%mCO2aq_mol_kg
    case ('mCa_mol_kg');            value = r%mCa_mol_kg
    case ('mCaHCO3_mol_kg');        value = r%mCaHCO3_mol_kg
    case ('mCaCO3aq_mol_kg');       value = r%mCaCO3aq_mol_kg
    case ('calcite_mol_kg');        value = r%calcite_mol_kg
    case ('CO2gas_mol_kg');         value = r%CO2gas_mol_kg
    case ('mNa_mol_kg');            value = r%mNa_mol_kg
    case ('mCl_mol_kg');            value = r%mCl_mol_kg
    case ('gammaH');                value = r%gammaH
    case ('gammaOH');               value = r%gammaOH
    case ('gammaHCO3');             value = r%gammaHCO3
    case ('gammaCO3');              value = r%gammaCO3
    case ('gammaCO2aq');            value = r%gammaCO2aq
    case ('gammaCa');               value = r%gammaCa
    case ('gammaCaHCO3');           value = r%gammaCaHCO3
    case ('gammaCaCO3aq');          value = r%gammaCaCO3aq
    case ('gammaNa');               value = r%gammaNa
    case ('gammaCl');               value = r%gammaCl
    case ('aw');                    value = r%aw
    case ('NaCl_dissolved_mol_kg'); value = r%NaCl_dissolved_mol_kg
    case ('CO2_dissolved_mol_kg');  value = r%CO2_dissolved_mol_kg
    case ('CO2_gas_mol_kg');        value = r%CO2_gas_mol_kg
    case ('yH2O_gas');              value = r%yH2O_gas
    case ('solver_calls');          value = r%solver_calls
    case ('activity_passes');       value = r%activity_passes
    case ('newton_steps');          value = r%newton_steps
    case ('dpH_dT_K');              value = r%dpH_dT_K
    case ('dpH_dP_bar');            value = r%dpH_dP_bar
    case ('dpH_dmNaCl');            value = r%dpH_dmNaCl
    case ('dpH_dmCO2');             value = r%dpH_dmCO2
    case ('dpH_activity_dT_K');     value = r%dpH_activity_dT_K
    case ('dpH_activity_dP_bar');   value = r%dpH_activity_dP_bar
    case ('dpH_activity_dmNaCl');   value = r%dpH_activity_dmNaCl
    case ('dpH_activity_dmCO2');    value = r%dpH_activity_dmCO2
    case ('dCO2_dissolved_mol_kg_dT_K');    value = r%dCO2_dissolved_mol_kg_dT_K
    case ('dCO2_dissolved_mol_kg_dP_bar');  value = r%dCO2_dissolved_mol_kg_dP_bar
    case ('dCO2_dissolved_mol_kg_dmNaCl');  value = r%dCO2_dissolved_mol_kg_dmNaCl
    case ('dCO2_dissolved_mol_kg_dmCO2');   value = r%dCO2_dissolved_mol_kg_dmCO2
    case ('dNaCl_dissolved_mol_kg_dT_K');   value = r%dNaCl_dissolved_mol_kg_dT_K
    case ('dNaCl_dissolved_mol_kg_dP_bar'); value = r%dNaCl_dissolved_mol_kg_dP_bar
    case ('dNaCl_dissolved_mol_kg_dmNaCl'); value = r%dNaCl_dissolved_mol_kg_dmNaCl
    case ('dNaCl_dissolved_mol_kg_dmCO2');  value = r%dNaCl_dissolved_mol_kg_dmCO2
    case default
      value = 0
      known = .false.
    end select
  end subroutine speciation_value

end program compare_phtable
