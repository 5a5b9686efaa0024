/*
 * Maps bit fields of the three words to choice indexes and back, driven by one table. A choice
 * index is a position in a field's list and need not equal the stored value: applicationChoice
 * turns bits into an index and setApplicationChoice does the reverse. The greying rules work on
 * indexes alone, read through choiceOf.
 */
#include "editors/application_fields.h"

namespace kvx {

namespace {

// Field order, as applicationFields lists them.
enum Field {
    // Each enumerator is a row number of the table in fields(), so both orders must change
    // together.
    MainApplication, PlusLimiter, MinusLimiter, ActiveDamping, FinePositioning, ForceFeedback1, ForceFeedback2,
    PositionCommand, PositionFeedback, InvertForceFeedback, InvertOutput, InvertCncError, PositionLoop, ForceLoop,
};

enum Application { PosControl, ForceOnly, DirectDrive, CncDrive };

constexpr unsigned noDampingMask = 16;  // the force feedback setting is used
constexpr unsigned noForceMask = 32;    // neither force feedback input is used
constexpr int offChoice = 0;
constexpr int onChoice = 1;

const std::vector<ApplicationField>& fields()
{
    // Built on the first call and kept until the program ends, so the span from
    // applicationFields() stays valid. After the label come word, first bit, bit count and the
    // choices with their values. No two fields share a bit.
    static const std::vector<ApplicationField> table{
        {115, "Main Application:", 1, 8, 2,
         {{"Pos Control (J3=B)", 0}, {"Force Only", 1}, {"Direct Drive", 2}, {"CNC Drive   (J3=A)", 3}}},
        {102, "+Side Force Limiter:", 1, 3, 3,
         {{"Off", 0}, {"Controller Analog", 4}, {"Clamp Analog", 5}, {"Controller Preset", 6}, {"Clamp Preset", 7}}},
        {103, "-Side Force Limiter:", 1, 6, 2, {{"Off", 0}, {"Controller Analog", 2}, {"Controller Preset", 3}}},
        {104, "Active Damping:", 1, 10, 1, {{"Off", 0}, {"On", 1}}},
        {105, "Fine Positioning:", 1, 11, 1, {{"Off", 0}, {"On", 1}}},
        {106, "#1 Force Feedback Input:", 2, 4, 2, {{"0/+10v (J7 off)", 0}, {"Off", 1}, {"+/-10v (J7  on)", 2}}},
        {107, "#2 Force Feedback Input:", 2, 6, 2, {{"0/+10v (J8 off)", 0}, {"Off", 1}, {"+/-10v (J8 on)", 2}}},
        {108, "#4 Position Command Input:", 2, 8, 2, {{"0/+10v (J6 off)", 0}, {"Off", 1}, {"+/-10v (J6 on)", 2}}},
        {109, "#5 Position Feedback Input:", 2, 10, 2, {{"0/+10v (J5 off)", 0}, {"Off", 1}, {"+/-10v (J5 on)", 2}}},
        {110, "Invert Force Feedback:", 1, 1, 1, {{"No", 0}, {"Yes", 1}}},
        {111, "Invert Output:", 1, 0, 1, {{"No", 0}, {"Yes", 1}}},
        {112, "Invert CNC Error:", 1, 2, 1, {{"No", 0}, {"Yes", 1}}},
        {113, "Position Loop:", 0, 5, 1, {{"Mask", 0}, {"Enable", 1}}},
        {114, "Force Loop:", 0, 6, 1, {{"Mask", 0}, {"Enable", 1}}},
    };
    return table;
}

unsigned fieldMask(const ApplicationField& field)
{
    return ((1u << field.bitCount) - 1u) << field.firstBit;
}

int choiceOf(Field which, const ApplicationWords& words)
{
    return applicationChoice(fields()[which], words);
}

}  // namespace

std::span<const ApplicationField> applicationFields()
{
    return fields();
}

int applicationChoice(const ApplicationField& field, const ApplicationWords& words)
{
    // With the +Side limiter and word 1 at 0x0028, (0x28 & 0x38) >> 3 = 5, which is Clamp Analog
    // at index 2.
    const unsigned value = (words[static_cast<std::size_t>(field.word)] & fieldMask(field)) >> field.firstBit;
    for (std::size_t k = 0; k < field.choices.size(); ++k)
        if (field.choices[k].value == value)
            return static_cast<int>(k);
    return 0;
}

void setApplicationChoice(const ApplicationField& field, ApplicationWords& words, int choice)
{
    if (choice < 0 || static_cast<std::size_t>(choice) >= field.choices.size())
        return;
    std::uint16_t& word = words[static_cast<std::size_t>(field.word)];
    // Index 3 of the +Side limiter has the value 6: 6 << 3 = 0x30, so 0x0028 becomes 0x0030. The
    // mask keeps a value too wide for its field out of the neighbouring bits.
    const unsigned bits = (field.choices[static_cast<std::size_t>(choice)].value << field.firstBit) & fieldMask(field);
    word = static_cast<std::uint16_t>((word & ~fieldMask(field)) | bits);
}

std::array<bool, applicationFieldCount> applicationLabelsEnabled(const ApplicationWords& words)
{
    const int application = choiceOf(MainApplication, words);
    unsigned mask = 1u << application;
    const bool limitersOff = choiceOf(PlusLimiter, words) == offChoice && choiceOf(MinusLimiter, words) == offChoice;
    // Outside Force Only, having both limiters off greys Invert Force Feedback and Force Loop. The
    // two force feedback inputs go grey too unless Active Damping is on, and in Direct Drive they
    // do so whatever the damping. With a limiter on, none of these four is greyed.
    if (application != ForceOnly && limitersOff)
        mask |= application != DirectDrive && choiceOf(ActiveDamping, words) == onChoice ? noDampingMask
                                                                                      : noDampingMask | noForceMask;
    const bool forceOnly = application == ForceOnly;
    const bool directDrive = application == DirectDrive;
    const bool cnc = application == CncDrive;

    std::array<bool, applicationFieldCount> enabled{};
    // Main Application and Invert Output have no rule below and stay enabled. Words of all zeros
    // mean Pos Control with limiters and damping off, which greys both force feedback inputs,
    // Invert Force Feedback, Force Loop and Invert CNC Error.
    enabled.fill(true);
    enabled[PlusLimiter] = enabled[MinusLimiter] = !forceOnly;
    enabled[ActiveDamping] = enabled[FinePositioning] = enabled[PositionLoop] = !forceOnly && !directDrive;
    enabled[ForceFeedback1] = enabled[ForceFeedback2] = !(mask & noForceMask);
    enabled[PositionCommand] = !forceOnly && !cnc;
    enabled[PositionFeedback] = !forceOnly && !directDrive && !cnc;
    enabled[InvertForceFeedback] = enabled[ForceLoop] = !(mask & noDampingMask);
    enabled[InvertCncError] = cnc;
    return enabled;
}

}  // namespace kvx
