/*
 * Builds the meters' poll entries, fills the rating bases of the scaling slots, reads a node's
 * signal blocks into the signal table and forms what a meter shows. BuildPollEntries puts on each
 * node's first meter the union of the blocks its meters need, and ReadNodeBlocks reads each of
 * those blocks with one request. A slot's rating basis is first reset to the model's ratings, then
 * replaced by values read from the node only when all of them arrive.
 */
#include "live_reading.h"

#include "modbus_link.h"
#include "project.h"
#include "signal_table.h"

#include <cfenv>
#include <cmath>

namespace zrv {

namespace {

constexpr int kPhaseCount = 3;

// Nearest whole number, halves to even (the rounding of the rating arithmetic).
double roundHalfEven(double v)
{
    // The caller's rounding mode is saved and put back; under FE_TONEAREST nearbyint sends halves
    // to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return r;
}

fixed_t ratedPower(fixed_t volts, fixed_t amps)
{
    // Two roundings: volts times amps is rounded first, then multiplied by the square root of
    // three and rounded again. Example: 400 and 173 give 69200, times 1.7320508 is 119857.9, which
    // becomes 119858.
    const double va = roundHalfEven(Fixed(volts).toDouble() * Fixed(amps).toDouble());
    return Fixed::fromDouble(roundHalfEven(std::sqrt(static_cast<double>(kPhaseCount)) * va)).raw();
}

} // namespace

bool SignalRowUsed(const SignalTable& table, int row)
{
    const PRM_REC* r = table.row(row);
    return r && r->EDIT_TYPE != scNotUsed;
}

int FindSignalRow(const SignalTable& t, const QString& name, bool listsAllowed)
{
    const QString n = name.trimmed();
    for (int row = 1; row <= t.count(); ++row) {
        const PRM_REC* r = t.row(row);
        // Unused rows, continuation rows and, unless allowed, list-valued rows never match; among
        // the rest the first match in table order wins.
        if (r->EDIT_TYPE == scNotUsed || r->IsContinuation || (!listsAllowed && SignalTable::isListValued(*r)))
            continue;
        QString shortTitle = r->Title;
        const qsizetype bracket = shortTitle.indexOf(QStringLiteral(" ("));
        if (bracket > 0)
            shortTitle = shortTitle.left(bracket);
        if (r->Title.compare(n, Qt::CaseInsensitive) == 0 || shortTitle.trimmed().compare(n, Qt::CaseInsensitive) == 0
            || r->SaveId.compare(n, Qt::CaseInsensitive) == 0)
            return row;
    }
    return 0;
}

template <std::size_t N>
std::array<PollEntry, N> BuildPollEntriesOf(const SignalTable& table, const std::array<std::uint8_t, N>& nodes,
                                            const std::array<int, N>& signalRows)
{
    constexpr int kCount = static_cast<int>(N);
    std::array<PollEntry, N> e{};
    for (int i = 0; i < kCount; ++i) {
        e[i].NodeAddress = nodes[i];
        e[i].SignalRow = signalRows[i];
        e[i].Active = nodes[i] != 0 && SignalRowUsed(table, signalRows[i]);
    }
    // Each active entry takes the 1-based index of the first active entry with its node address,
    // possibly itself: nodes 5, 7, 5, 0 give slots 1, 2, 1 and 4. An inactive entry keeps its own
    // index.
    for (int i = 0; i < kCount; ++i) {
        e[i].NodeSlot = i + 1;
        if (e[i].Active) {
            for (int j = 0; j < kCount; ++j) {
                if (e[j].Active && e[j].NodeAddress == e[i].NodeAddress) {
                    e[i].NodeSlot = j + 1;
                    break;
                }
            }
        }
    }
    // A node slot's mask collects the blocks of every meter it reads for.
    for (int i = 0; i < kCount; ++i)
        e[i].BlockMask = 0;
    for (int i = 0; i < kCount; ++i) {
        if (!e[i].Active)
            continue;
        // The row's blocks are ORed into the slot's entry, so meters 1 and 3 on one node both land
        // on entry 1 and one read serves both.
        e[e[i].NodeSlot - 1].BlockMask |= table.blockMaskOfRow(e[i].SignalRow);
    }
    return e;
}

// The template is defined in this source, so only these two sizes can be linked against.
template std::array<PollEntry, 4> BuildPollEntriesOf<4>(const SignalTable&, const std::array<std::uint8_t, 4>&,
                                                        const std::array<int, 4>&);
template std::array<PollEntry, 6> BuildPollEntriesOf<6>(const SignalTable&, const std::array<std::uint8_t, 6>&,
                                                        const std::array<int, 6>&);

PollEntries BuildPollEntries(const SignalTable& table, const std::array<std::uint8_t, kMeterCount>& nodes,
                             const std::array<int, kMeterCount>& signalRows)
{
    return BuildPollEntriesOf<kMeterCount>(table, nodes, signalRows);
}

void ResetRatingBasis(Project& project, int slot)
{
    SignalTable& t = project.signalTable;
    const ModelDefaults model = project.models.defaults(project.state.ModelNumber);
    const int flaRow = project.parameters.roleRow(deiMotorFla);
    const fixed_t maxCurrent = flaRow > 0 ? project.parameters.ValueMaximum(flaRow) : fx(173);
    t.SetRatingBasisValue(slot, Max_AIn1, 0);
    t.SetRatingBasisValue(slot, Max_AIn2, 0);
    t.SetRatingBasisValue(slot, Max_Ct, fx(40));
    t.SetRatingBasisValue(slot, Max_Curr, maxCurrent);
    t.SetRatingBasisValue(slot, Max_Freq, model.LineFrequency);
    t.SetRatingBasisValue(slot, Max_Volt, model.LineVoltage);
    t.SetRatingBasisValue(slot, Max_Temp, fx(240));
    t.SetRatingBasisValue(slot, Scaling_Hz, fx(10));
    // Max_Rpm is not set here and keeps whatever the slot held.
    t.SetRatingBasisValue(slot, Max_Powr, ratedPower(model.LineVoltage, maxCurrent));
}

bool LoadRatingBasis(Project& project, ModbusLink& link, std::uint8_t node, int slot, bool singleNode,
                     const CancelFlag* cancel)
{
    // Resetting first means a failed read leaves the model's ratings rather than values from an
    // earlier node.
    ResetRatingBasis(project, slot);
    SignalTable& t = project.signalTable;
    fixed_t frequency = 0, volts = 0, amps = 0, rpm = 0;
    // The && chain stops at the first failed read; values read before it are discarded, since
    // nothing is stored unless all four succeed.
    const bool ok = link.ReadDependencyValue(node, deiLineFrequency, frequency, cancel, vmoAutoIgnoreError)
        && link.ReadDependencyValue(node, deiLineVoltage, volts, cancel, vmoAutoIgnoreError)
        && link.ReadDependencyValue(node, deiMotorFla, amps, cancel, vmoAutoIgnoreError)
        && link.ReadDependencyValue(node, deiMotorRpm, rpm, cancel, vmoAutoIgnoreError);
    if (ok) {
        t.SetRatingBasisValue(slot, Max_Curr, amps);
        t.SetRatingBasisValue(slot, Max_Freq, frequency);
        t.SetRatingBasisValue(slot, Max_Volt, volts);
        t.SetRatingBasisValue(slot, Max_Rpm, rpm);
        t.SetRatingBasisValue(slot, Max_Powr, ratedPower(volts, amps));
    }
    // One starter: every later slot scales like this one, also after a failed read.
    if (singleNode && slot <= kScalingSlots) {
        // The slot is copied into each later slot up to kScalingSlots whether or not the read
        // succeeded, so after a failure the later slots get the reset model ratings.
        for (int s = std::max(slot, 1) + 1; s <= kScalingSlots; ++s)
            t.CopyRatingBasis(slot, s);
    }
    return ok;
}

bool ReadNodeBlocks(SignalTable& table, ModbusLink& link, std::uint8_t node, int blockMask, const CancelFlag* cancel)
{
    for (int b = 1; b <= kSignalBlockCount; ++b) {
        if (!(blockMask & (1 << b)))
            continue;
        const SignalBlock* block = table.signalBlock(b);
        if (!block || block->FirstRow <= 0)
            return false;
        // One request spans the lowest to the highest register address of the block, gaps
        // included: addresses 100 to 104 and 110 read 11 words. high stays below low only when the
        // block has no rows.
        std::uint16_t low = 0xFFFF, high = 0;
        for (int row = block->FirstRow; row <= block->LastRow; ++row) {
            const PRM_REC* r = table.row(row);
            if (!r || r->EDIT_TYPE == scNotUsed)
                return false;
            low = std::min(low, r->PRMADDR);
            high = std::max(high, r->PRMADDR);
        }
        if (high < low)
            return false;
        std::vector<std::uint16_t> words(static_cast<std::size_t>(high - low + 1), 0);
        if (!link.ReadHoldingRegisters(node, low, words, vmoAutoIgnoreError, cancel))
            return false;
        table.StoreRegisters(low, words);
    }
    return true;
}

double RoundMeterMaximum(double maximum)
{
    // Only an exact 0.0 gives 10; 0.4 rounds to 0 and returns 0.
    if (maximum == 0.0)
        return 10.0;
    const auto m = static_cast<std::int64_t>(roundHalfEven(maximum));
    std::int64_t k = m / 10;
    // A positive value goes up to the next ten: 58.5 rounds half-even to 58, then becomes 60. For
    // a negative value the remainder is never positive, so -15 gives -10.
    if (m % 10 > 0)
        ++k;
    return static_cast<double>(k * 10);
}

namespace {

MeterValue limitsOf(SignalTable& table, int row)
{
    MeterValue m;
    m.minimum = static_cast<double>(table.SignalMinimum(row)) / kFixedOne;
    m.maximum = RoundMeterMaximum(static_cast<double>(table.SignalMaximum(row)) / kFixedOne);
    m.decimals = table.SignalDecimals(row);
    return m;
}

} // namespace

MeterValue ComputeMeterValue(SignalTable& table, int row, fixed_t value, bool demo)
{
    MeterValue m = limitsOf(table, row);
    m.units = table.SignalUnitsText(row, demo);
    m.hasValue = true;
    m.value = value;
    // Only the formatting clamps decimals to 0..9; m.decimals keeps the table's value.
    m.text = FormatNumber(value, std::clamp(m.decimals, 0, 9));
    return m;
}

MeterValue NoMeterValue(SignalTable& table, int row)
{
    // An invalid row keeps the MeterValue defaults: 0 to 100, no decimals, no units.
    MeterValue m = table.validRow(row) ? limitsOf(table, row) : MeterValue{};
    if (table.validRow(row))
        m.units = table.SignalUnitsText(row, false);
    m.text = QStringLiteral("-");
    return m;
}

} // namespace zrv
