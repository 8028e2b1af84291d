/*
 * Holds the parameter rows, 1-based PRM_REC records. AddParameterRow adds them in order between
 * beginBuild and endBuild and checks each one as it goes in, while role rows, list items and
 * register gaps are recorded along the way. Each row keeps one fixed-point value per column.
 * Multi-register edit types spread a value over a head row and its continuation rows of 16-bit
 * words, which GetValue and SetValue combine and split. ToRegister and FromRegister scale a value
 * by the row's divisor to and from the device word. ProjectState supplies the control-mode column,
 * the firmware index and the modified flag; ProgramFlags supplies factory mode.
 */
#include "parameter_table.h"

#include "errors.h"

#include <algorithm>
#include <cstdlib>

namespace zrv {

namespace {

bool validEditType(int t)
{
    switch (t) {
    case 0: case 1: case 10: case 11: case 12: case 13: case 23: case 24: case 25: case 30:
        return true;
    default:
        return false;
    }
}

// Truncates toward zero: 1.5 (15000) gives 1.
std::int64_t wordOf(fixed_t v) { return v / kFixedOne; }


} // namespace

ParameterTable::ParameterTable(ProjectState& state, const ProgramFlags& flags)
    : m_state(state), m_flags(flags)
{
    // -1 marks a role or RTD description row not yet assigned.
    m_roleMap.fill(-1);
    RtdDescriptionRow.fill(-1);
}

void ParameterTable::fail(const QString& text) const { throw CatalogueBuildError(text); }

QString ParameterTable::label(const PRM_REC& r) const
{
    // The register's high byte and the row number: register 1000 on row 5 gives "3-5".
    return QString::number(r.PRMADDR / 256) + u'-' + QString::number(r.Num);
}

void ParameterTable::beginBuild(bool firstBuild)
{
    m_rowCounter = 0;
    m_lastRow = 0;
    // Register numbering restarts at 1000. m_count is not reset here, so a later build can compare
    // against the previous count.
    m_registerCounter = 1000;
    m_treeBranches = 0;
    m_lastPage = QChar();
    m_roleMap.fill(-1);
    RtdDescriptionRow.fill(-1);
    ClockRegisters.clear();
    SystemClearRegister = -1;
    Q_UNUSED(firstBuild);
}

int ParameterTable::AddParameterRow(bool firstBuild, const ParameterRowSpec& s)
{
    ++m_rowCounter;
    if (firstBuild) {
        // m_rowCounter and m_count advance together on a first build, so each call must follow the
        // last. A table whose m_count is not zero when beginBuild runs fails at its first row.
        if (m_rowCounter != m_count + 1)
            fail(QStringLiteral("Parameter list should be an ascending order with stepsize of 1! ")
                 + QString::number(m_rowCounter));
        if (m_count + 1 > kMaxParameterRows)
            fail(QStringLiteral("Maximum number of parameters exceeded!"));
        ++m_count;
        if (static_cast<int>(m_rows.size()) < m_count)
            m_rows.resize(static_cast<std::size_t>(m_count));
    } else {
        // A rebuild reuses the records of the first build; a variant longer than the one first
        // built (only possible when the first build was not the standard variant) still fits.
        if (m_rowCounter > kMaxParameterRows)
            fail(QStringLiteral("Maximum number of parameters exceeded!"));
        if (static_cast<int>(m_rows.size()) < m_rowCounter)
            m_rows.resize(static_cast<std::size_t>(m_rowCounter));
        m_count = std::max(m_count, m_rowCounter);
    }
    const int n = m_rowCounter;
    PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
    r = PRM_REC{}; // a rebuild refills every field, items included
    r.Index = n;
    r.Num = static_cast<std::uint16_t>(n);
    r.PRMNUM = static_cast<std::uint16_t>(n);
    r.PRMADDR = m_registerCounter;
    // The SaveId is "F" and the register's last three digits: register 1042 gives "F042".
    r.SaveId = QStringLiteral("F") + QString::number(m_registerCounter % 1000).rightJustified(3, u'0');
    r.PARAMETER_ID = r.SaveId;
    r.Menu = s.page;
    r.Menu_Sub = u'1';
    r.Title = s.title;
    r.TitleDef = s.title;
    r.Range_Step.Divisor = s.divisor;
    r.Range_Step.Ranges.assign(1, TPrmRange{s.minimum, s.maximum, s.units});
    // All four control-mode columns start with the same default. Rows are visible in modes 0 to 3
    // and not at index 4.
    for (int c = 0; c < 4; ++c)
        r.Value_Index[static_cast<std::size_t>(c)] = s.defaultValue;
    for (int c = 0; c < 4; ++c)
        r.Visible_M1[static_cast<std::size_t>(c)] = true;
    r.Visible_M1[4] = false;
    r.EDIT_TYPE = s.editType;
    r.HELP_TYPE = 1;
    r.FLASHNO_INDEX = s.firmware;
    r.APPLICATION_ID = s.applications;
    r.ADVANCED = (s.flags & pfAdvanced) ? 1 : 0;
    r.KVA_VOLTAGE = (s.flags & pfKvaVoltage) != 0;
    r.MONITOR_ONLY = (s.flags & pfMonitorOnly) != 0;
    r.KVA_TOTAL = (s.flags & pfKvaTotal) != 0;
    r.RUNNING = (s.flags & pfRunning) != 0;
    r.ENGINEERING = 0;
    r.SHT = 0;
    r.StepSize = s.step;
    r.DisabledValue = s.disabledValue;
    r.DisabledText = s.disabledText;
    r.IsContinuation = s.isContinuation;
    r.PrmListId = s.list;
    r.OscListId = oliNone;
    r.TimeFormat = tifNone;
    r.PowerFormat = pofNone;
    r.AutomaticTimeUnits = vtuSec;
    r.Mask = 0;
    r.Shift = 0;
    r.LegacyIndex = -1;
    r.DemoModeBase = 0;
    r.DemoModeRange = 0;
    r.Refresh_Prm = false;

    // A branch is counted each time the page differs from the previous row's, so pages A, A, B, A
    // give branches 1, 1, 2, 3.
    if (m_lastPage.isNull() || s.page != m_lastPage)
        ++m_treeBranches;
    m_lastPage = s.page;
    r.intTreeMainIndex = m_treeBranches;

    // The default column copies the value of the current control mode. A rebuild also copies it to
    // the read column.
    const fixed_t active = r.Value_Index[m_state.ControlModeColumn];
    r.Value_Index[DefaultColumn] = active;
    if (!firstBuild)
        r.Value_Index[ReadColumn] = active;

    // check throws on the first failed rule, which aborts the build before lastRow and the
    // register counter advance.
    check(r);
    m_lastRow = n;
    ++m_registerCounter;
    return n;
}

void ParameterTable::check(const PRM_REC& r) const
{
    const fixed_t mn = r.minimum(), mx = r.maximum();
    if (mx < mn)
        fail(QStringLiteral("Paramater List Error Min>Max List No. : ") + label(r));
    if (r.Range_Step.Divisor == 0)
        fail(QStringLiteral("Range Step List Error List No. : ") + label(r));
    if (r.Range_Step.Divisor < 0)
        fail(QStringLiteral("Range Step List Error List < 0 NO. : ") + label(r));
    // The default of each of the four modes must lie within min and max. For types that have a
    // disabled value, that value is also allowed.
    for (int mode = 0; mode < 4; ++mode) {
        const fixed_t d = r.Value_Index[static_cast<std::size_t>(mode)];
        if (d >= mn && d <= mx)
            continue;
        if (typeHasDisabledValue(r.EDIT_TYPE) && d == r.DisabledValue)
            continue;
        fail(QStringLiteral("Default Value Control Mode %1 not in Range List Parameter No: ").arg(mode + 1)
             + label(r));
    }
    if (!validEditType(r.EDIT_TYPE))
        fail(QStringLiteral("Parameter Type is not Valid List Parameter No: ") + label(r));
    // A step of exactly 1.0 counts as not set for list types 12 and 13.
    if ((r.EDIT_TYPE == 12 || r.EDIT_TYPE == 13) && r.StepSize == kFixedOne)
        fail(QStringLiteral("Resolution not set for List Type Parameter No: ") + label(r));
    if (typeHasDisabledValue(r.EDIT_TYPE)) {
        // -1.0 is the marker for a disabled value not set; ToRegister and FromRegister treat it
        // the same way.
        if (r.DisabledValue == -kFixedOne)
            fail(QStringLiteral("Disabled Value not set for List Parameter No: ") + label(r));
        if (r.DisabledText.isEmpty())
            fail(QStringLiteral("Disabled Text not set for List Parameter No: ") + label(r));
    }
}

void ParameterTable::ReservedGap(std::uint16_t address)
{
    // 0xFFFF skips one register. Any other address moves the counter there, so the next row gets
    // that register.
    if (address == 0xFFFF)
        ++m_registerCounter;
    else
        m_registerCounter = address;
}

void ParameterTable::RegisterRoles(std::initializer_list<TDependencyIndex> roles)
{
    // Roles attach to the row added last.
    for (TDependencyIndex role : roles)
        RegisterRole(m_lastRow, role);
}

void ParameterTable::RegisterRole(int row, TDependencyIndex role)
{
    if (!isParameterRole(role))
        return;
    // The map is indexed from kFirstParameterRole; roles outside the parameter range are ignored
    // above.
    m_roleMap[static_cast<std::size_t>(role - kFirstParameterRole)] = row;
}

void ParameterTable::endBuild()
{
    // m_count drops to this build's row count, while m_rows keeps any larger size it reached.
    m_count = m_rowCounter;
}

void ParameterTable::beginList(int rowNo)
{
    // Starting at -1 lets the first auto-numbered ranged item take 0.
    m_listLastValue = -1;
    if (PRM_REC* r = row(rowNo))
        r->ValueSTR.clear();
}

void ParameterTable::AddListItem(int rowNo, const QString& text, std::uint16_t value,
                                 const std::array<bool, 4>& enabled, const QString& ext, std::int32_t units)
{
    PRM_REC* r = row(rowNo);
    if (!r)
        return;
    DESC_REC& l = r->ValueSTR;
    if (l.TOTAL + 1 > kMaxListItems)
        fail(QStringLiteral("Parameter too many items listed, max = %1!").arg(kMaxListItems));
    ++l.TOTAL;
    l.STRARRAY.push_back(text);
    l.TRVALUE.push_back(value);
    l.Ext.push_back(ext);
    l.Units.push_back(units);
    // The fifth enable flag is always false.
    l.ENABLE_A.push_back({enabled[0], enabled[1], enabled[2], enabled[3], false});
}

void ParameterTable::AddRangedListItem(int rowNo, const QString& text, std::uint16_t value)
{
    PRM_REC* r = row(rowNo);
    if (!r)
        return;
    if (r->EDIT_TYPE != 1)
        fail(QStringLiteral("Error in list for Save ID: ") + r->SaveId);
    // 0xFFFF means the previous value plus one. The counter advances even for items dropped as out
    // of range: with range 2 to 5, auto-numbered items get 0, 1, 2 and the first two are dropped.
    const int v = (value == 0xFFFF) ? m_listLastValue + 1 : value;
    m_listLastValue = v;
    // The item value is compared in whole units against the row's range.
    const fixed_t fv = static_cast<fixed_t>(v) * kFixedOne;
    if (fv < r->minimum() || fv > r->maximum())
        return;
    AddListItem(rowNo, text, static_cast<std::uint16_t>(v), {true, true, true, true});
}

void ParameterTable::checkListsPresent() const
{
    for (int n = 1; n <= m_count; ++n) {
        const PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
        if (r.EDIT_TYPE == 1 && r.PrmListId == pliNone)
            fail(QStringLiteral("Edit type is combo box but no list found for Save ID: ") + r.SaveId);
    }
}

PRM_REC* ParameterTable::row(int n)
{
    return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr;
}

const PRM_REC* ParameterTable::row(int n) const
{
    return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr;
}

int ParameterTable::roleRow(TDependencyIndex role) const
{
    if (!isParameterRole(role))
        return -1;
    const int r = m_roleMap[static_cast<std::size_t>(role - kFirstParameterRole)];
    // A role whose row lies beyond the current count, as after a shorter rebuild, gives -1.
    return validRow(r) ? r : -1;
}

int ParameterTable::rowOfRegister(std::uint16_t address) const
{
    // Linear search that returns the first row with this register.
    for (int n = 1; n <= m_count; ++n)
        if (m_rows[static_cast<std::size_t>(n - 1)].PRMADDR == address)
            return n;
    return -1;
}

int ParameterTable::rowOfSaveId(const QString& id) const
{
    for (int n = 1; n <= m_count; ++n)
        if (m_rows[static_cast<std::size_t>(n - 1)].SaveId == id)
            return n;
    return -1;
}

int ParameterTable::registerSpan(int n) const
{
    if (!validRow(n))
        return 0;
    int span = 1;
    // The span is the row itself plus any continuation rows right after it: a row followed by two
    // continuations gives 3.
    while (n + span <= m_count && m_rows[static_cast<std::size_t>(n + span - 1)].IsContinuation)
        ++span;
    return span;
}

static bool validColumn(int c) { return c >= 0 && c < kValueColumns; }

namespace {
// Only the head row of a multi-register type combines words; continuation rows stand alone.
bool combinesWords(const PRM_REC& r) { return typeIsMultiRegister(r.EDIT_TYPE) && !r.IsContinuation; }
}

static fixed_t combinedLimit(const ParameterTable& t, int n, bool maximum)
{
    std::int64_t total = 0, factor = 1;
    const int span = t.registerSpan(n);
    for (int k = 0; k < span && k < 3; ++k) {
        const PRM_REC* w = t.row(n + k);
        // Each word's limit keeps its whole part masked to 16 bits, least significant first, for
        // at most three words. Word maxima 65535 and 1 give 131071.
        total += (wordOf(maximum ? w->maximum() : w->minimum()) & 0xFFFF) * factor;
        factor *= 65536;
    }
    return total * kFixedOne;
}

fixed_t ParameterTable::ValueMinimum(int n) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    return combinesWords(*r) ? combinedLimit(*this, n, false) : r->minimum();
}

fixed_t ParameterTable::ValueMaximum(int n) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    return combinesWords(*r) ? combinedLimit(*this, n, true) : r->maximum();
}

bool ParameterTable::ValueInRange(int n, int column) const
{
    const PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return false;
    const fixed_t v = GetValue(n, column);
    if (typeHasDisabledValue(r->EDIT_TYPE) && v == r->DisabledValue)
        return true;
    if (combinesWords(*r)) {
        // GetValue keeps only the low 16 bits of each word: a word a file gave as 70000 or 1.5
        // would otherwise pass as another number.
        const int span = registerSpan(n);
        for (int k = 0; k < span; ++k) {
            // Each word must be a whole number from 0 to 65535.
            const fixed_t w = row(n + k)->Value_Index[static_cast<std::size_t>(column)];
            if (w < 0 || w > 65535 * kFixedOne || w % kFixedOne != 0)
                return false;
        }
    }
    return v >= ValueMinimum(n) && v <= ValueMaximum(n);
}

fixed_t ParameterTable::GetValue(int n, int column) const
{
    const PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return 0;
    const auto col = static_cast<std::size_t>(column);
    if (!typeIsMultiRegister(r->EDIT_TYPE) || r->IsContinuation)
        return r->Value_Index[col];
    const int span = registerSpan(n);
    // The disabled value is reported only when every word holds it.
    if (typeHasDisabledValue(r->EDIT_TYPE)) {
        bool allDisabled = true;
        for (int k = 0; k < span; ++k)
            allDisabled = allDisabled && row(n + k)->Value_Index[col] == r->DisabledValue;
        if (allDisabled)
            return r->DisabledValue;
    }
    // Words are whole numbers; combine least significant first. Four words already exceed what
    // fits in the fixed-point range, so longer values keep only their low words.
    std::int64_t total = 0;
    std::int64_t factor = 1;
    for (int k = 0; k < span && k < 3; ++k) {
        // Words 1 and 2 give 1 + 2 x 65536 = 131073. Three words reach at most 2^48 - 1, and times
        // 10000 that still fits in int64.
        const std::int64_t w = wordOf(row(n + k)->Value_Index[col]) & 0xFFFF;
        total += w * factor;
        factor *= 65536;
    }
    return total * kFixedOne;
}

void ParameterTable::setRawValue(int n, int column, fixed_t value, bool userEdit)
{
    // n and column must be valid; callers check them.
    PRM_REC* r = row(n);
    auto& slot = r->Value_Index[static_cast<std::size_t>(column)];
    // The refresh flag is set even when the value does not change.
    r->Refresh_Prm = true;
    if (slot == value)
        return;
    slot = value;
    // The project counts as modified only for a user edit in the current control-mode column.
    if (column == m_state.ControlModeColumn && userEdit)
        m_state.ProjectModified = true;
}

void ParameterTable::SetValue(int n, int column, fixed_t value, bool userEdit)
{
    PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return;
    if (!typeIsMultiRegister(r->EDIT_TYPE) || r->IsContinuation) {
        setRawValue(n, column, value, userEdit);
        return;
    }
    const int span = registerSpan(n);
    if (typeHasDisabledValue(r->EDIT_TYPE) && value == r->DisabledValue) {
        // The disabled value is written to every word, which is the form GetValue recognises.
        for (int k = 0; k < span; ++k)
            setRawValue(n + k, column, r->DisabledValue, userEdit);
        return;
    }
    // Negative values clamp to 0. The whole part is split low word first, and bits beyond the span
    // are lost: 131073 over two words gives 1 and 2.
    std::int64_t whole = value / kFixedOne;
    if (whole < 0)
        whole = 0;
    for (int k = 0; k < span; ++k) {
        setRawValue(n + k, column, (whole & 0xFFFF) * kFixedOne, userEdit);
        whole >>= 16;
    }
}

void ParameterTable::CopyColumn(int n, int from, int to)
{
    if (!validRow(n) || !validColumn(from) || !validColumn(to))
        return;
    // Copying through GetValue and SetValue moves a multi-word value as a whole. userEdit is
    // false, so the modified flag is never set.
    SetValue(n, to, GetValue(n, from), false);
}

void ParameterTable::CopyColumnAll(int from, int to)
{
    for (int n = 1; n <= m_count; ++n) {
        // Continuation rows are copied with their head row.
        if (m_rows[static_cast<std::size_t>(n - 1)].IsContinuation
            && typeIsMultiRegister(m_rows[static_cast<std::size_t>(n - 1)].EDIT_TYPE))
            continue;
        CopyColumn(n, from, to);
    }
}

QString ParameterTable::GetText(int n, int column) const
{
    const PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return {};
    QString text;
    const int span = registerSpan(n);
    for (int k = 0; k < span; ++k) {
        // Two Latin-1 characters per word, low byte first ("AB" is word 0x4241), ending at the
        // first zero byte.
        const auto w = static_cast<std::uint16_t>(wordOf(row(n + k)->Value_Index[static_cast<std::size_t>(column)]));
        const char lo = static_cast<char>(w & 0xFF), hi = static_cast<char>(w >> 8);
        if (lo == 0)
            break;
        text += QChar::fromLatin1(lo);
        if (hi == 0)
            break;
        text += QChar::fromLatin1(hi);
    }
    return text;
}

void ParameterTable::SetText(int n, int column, const QString& text, bool userEdit)
{
    if (!validRow(n) || !validColumn(column))
        return;
    const QByteArray bytes = text.toLatin1();
    const int span = registerSpan(n);
    // Words past the text are filled with zero, and text longer than two characters per word is
    // cut off.
    for (int k = 0; k < span; ++k) {
        const int i = 2 * k;
        const std::uint16_t lo = i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
        const std::uint16_t hi = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
        setRawValue(n + k, column, static_cast<fixed_t>(lo | (hi << 8)) * kFixedOne, userEdit);
    }
}

bool ParameterTable::ExistsInFirmware(int n) const
{
    const PRM_REC* r = row(n);
    // FLASHNO_INDEX is tested with the firmware index as bit number, once the index is within 0 to
    // 255.
    return r && m_state.FirmwareIndex >= 0 && m_state.FirmwareIndex < 256
        && r->FLASHNO_INDEX.test(static_cast<std::size_t>(m_state.FirmwareIndex));
}

bool ParameterTable::Editable(int n) const
{
    const PRM_REC* r = row(n);
    // Rows with ADVANCED set are editable only in factory mode.
    return r && (r->ADVANCED < 1 || m_flags.FactoryMode);
}

bool ParameterTable::EnabledInMode(int n, int column) const
{
    const PRM_REC* r = row(n);
    if (!r || !ExistsInFirmware(n) || !Editable(n))
        return false;
    // Columns 0 to 4 index Visible_M1 directly; any other column falls back to the current control
    // mode.
    const int mode = (column >= 0 && column <= 4) ? column : m_state.ControlModeColumn;
    return r->Visible_M1[static_cast<std::size_t>(mode)];
}

bool ParameterTable::Offered(int n) const
{
    const PRM_REC* r = row(n);
    // Offered also leaves out monitor-only rows, and always uses the current control mode.
    return r && EnabledInMode(n, m_state.ControlModeColumn) && !r->MONITOR_ONLY;
}

std::uint16_t ParameterTable::ToRegister(int n, int column) const
{
    const PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return 0;
    const auto col = static_cast<std::size_t>(column);
    // The disabled value travels as itself; for a multi-register value only when every word holds it.
    int head = n;
    // A continuation row's disabled test uses its head row's settings and all the head's words.
    while (head > 1 && row(head)->IsContinuation)
        --head;
    const PRM_REC* h = row(head);
    if (typeHasDisabledValue(h->EDIT_TYPE) && h->DisabledValue != -kFixedOne) {
        const int span = registerSpan(head);
        bool allDisabled = true;
        for (int k = 0; k < span; ++k)
            allDisabled = allDisabled && row(head + k)->Value_Index[col] == h->DisabledValue;
        if (allDisabled)
            return static_cast<std::uint16_t>(wordOf(h->DisabledValue) & 0xFFFF);
    }
    const fixed_t v = r->Value_Index[col];
    // value x divisor, both x 10000: the product / 10^8 is the register word.
    const __int128 mag = divRoundHalfEven128(static_cast<__int128>(v < 0 ? -v : v) * r->Range_Step.Divisor,
                                        static_cast<__int128>(kFixedOne) * kFixedOne);
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(mag) & 0xFFFF);
    return v < 0 ? static_cast<std::uint16_t>(-low) : low;
}

void ParameterTable::FromRegister(int n, int column, std::uint16_t word)
{
    PRM_REC* r = row(n);
    if (!r || !validColumn(column))
        return;
    const fixed_t divisor = r->Range_Step.Divisor;
    if (divisor == 0)
        return;
    int head = n;
    while (head > 1 && row(head)->IsContinuation)
        --head;
    const PRM_REC* h = row(head);
    // The disabled value comes back as itself, so that whatever ToRegister sent reads back the same.
    if (typeHasDisabledValue(h->EDIT_TYPE) && h->DisabledValue != -kFixedOne
        && h->DisabledValue % kFixedOne == 0 && (wordOf(h->DisabledValue) & 0xFFFF) == word) {
        setRawValue(n, column, h->DisabledValue, false);
        return;
    }
    std::int64_t w = word;
    // A word with the top bit set is read as negative only when the row's minimum is below zero:
    // 0xFFFF is then -1, and otherwise 65535.
    if ((word & 0x8000) && r->minimum() < 0)
        w = static_cast<std::int64_t>(word) - 65536;
    fixed_t value;
    // Divisor 1.0 is exact. Otherwise word 125 with divisor 10 gives 125 x 10^8 / 100000 = 125000,
    // which is 12.5 and the reverse of ToRegister.
    if (divisor == kFixedOne)
        value = w * kFixedOne;
    else
        value = static_cast<fixed_t>(divRoundHalfEven128(static_cast<__int128>(w) * kFixedOne * kFixedOne, divisor));
    setRawValue(n, column, value, false);
}

void ParameterTable::ApplyMotorCurrentRanges()
{
    ApplyMotorCurrentRanges(m_state.ControlModeColumn);
}

namespace {
// A rating value in column; for a pick-list row the number its item's text shows, when it is one.
fixed_t ratingValue(const ParameterTable& t, int n, int col)
{
    // For a pick-list row holding a whole item number, the item's text is read as a number: an
    // item "1.15" gives 11500. Other rows, values with no item and non-numeric text give the value
    // itself.
    const fixed_t v = t.GetValue(n, col);
    const PRM_REC* r = t.row(n);
    if (!r || r->EDIT_TYPE != 1 || v % kFixedOne != 0 || v < 0 || v > 0xFFFF * kFixedOne)
        return v;
    const int item = r->ValueSTR.indexOfValue(static_cast<std::uint16_t>(v / kFixedOne));
    if (item < 0)
        return v;
    const auto shown = Fixed::parse(r->ValueSTR.STRARRAY[static_cast<std::size_t>(item)]);
    return shown ? shown->raw() : v;
}
} // namespace

void ParameterTable::ApplyMotorCurrentRanges(int col)
{
    if (!validColumn(col))
        return;
    const int sfRow = roleRow(deiServiceFactor);
    if (sfRow < 0)
        return;
    // A service factor of zero returns at once, before it is used as a divisor.
    const fixed_t sf = ratingValue(*this, sfRow, col);
    if (sf == 0)
        return;
    const struct {
        TDependencyIndex fla;
        TDependencyIndex ct;
    } motors[] = {{deiMotorFla, deiCtValue}, {deiMotorFla2, deiCt2Value}};
    for (const auto& m : motors) {
        const int flaRow = roleRow(m.fla), ctRow = roleRow(m.ct);
        // A motor is skipped when either of its roles has no row.
        if (flaRow < 0 || ctRow < 0)
            continue;
        const fixed_t unitMax = ratingValue(*this, ctRow, col);
        // Whole parts of unit max / service factor and unit max / 2.
        const fixed_t mx = (unitMax * kFixedOne / sf) / kFixedOne * kFixedOne;
        const fixed_t mn = (unitMax / 2) / kFixedOne * kFixedOne;
        PRM_REC* r = row(flaRow);
        // Only the first range is changed; AddParameterRow gives every row exactly one.
        r->Range_Step.Ranges.front().Minimum = mn;
        r->Range_Step.Ranges.front().Maximum = mx;
        // At most the maximum first, then at least the minimum.
        fixed_t v = GetValue(flaRow, col);
        if (v > mx)
            v = mx;
        if (v < mn)
            v = mn;
        // When the minimum exceeds the maximum, for example service factor 2.5 with unit max 200
        // (maximum 80, minimum 100), the value ends at the minimum. userEdit is true, so a change
        // in the control-mode column marks the project modified.
        SetValue(flaRow, col, v, true);
        // The default column is written directly with half the unit max, rounded half to even,
        // bypassing SetValue.
        r->Value_Index[DefaultColumn] = divRoundHalfEven(unitMax, 2);
    }
}

} // namespace zrv
