// The window's release by rule without a laboratory: which grid rows the
// rules decide, the specimen indices the downloaded rows carry, what a held
// row shows beside its flag badge and what the release says.
#include "resultentry/RequestRow.h"
#include "resultentry/RuleRelease.h"
#include "widgets/FlexGrid.h"

#include <gtest/gtest.h>

using tessaly::component::AutoVerification;
namespace RequestColumn = tessaly::resultentry::RequestColumn;
using tessaly::resultentry::RequestRow;
using tessaly::resultentry::RuleRelease;
using tessaly::widgets::FlexGrid;

namespace {

// Both rules apply to item K and set only an upper bound. Their ids matter, because a hold reports
// the id of the rule that caused it.
AutoVerification rules()
{
    AutoVerification::Rule critical;
    critical.id = 7;
    critical.itemId = QStringLiteral("K");
    critical.kind = AutoVerification::RuleKind::Limit;
    critical.limitKind = AutoVerification::LimitKind::Critical;
    // The critical bound is inclusive: the value 6.5 is held as "at or above 6.5".
    critical.high = 6.5;
    AutoVerification::Rule haemolysis;
    haemolysis.id = 8;
    haemolysis.itemId = QStringLiteral("K");
    haemolysis.kind = AutoVerification::RuleKind::SpecimenIndex;
    haemolysis.specimenIndex = QStringLiteral("HAEMOLYSIS");
    haemolysis.high = 50;
    return AutoVerification({critical, haemolysis});
}

// The item text is passed on untrimmed, so a padded " K " reaches the release code exactly as
// written.
RequestRow row(const char *item, const char *name, const char *value)
{
    RequestRow r;
    r.itemId = QString::fromLatin1(item);
    r.examName = QString::fromLatin1(name);
    r.value = QString::fromLatin1(value);
    return r;
}

// The patient's sex and age from the context choose the interval; without
// them only the interval for everyone applies.
TEST(RuleRelease, ThePatientsSexAndAgeChooseTheReferenceInterval)
{
    AutoVerification::Rule reference;
    reference.id = 9;
    reference.itemId = QStringLiteral("TSH");
    reference.kind = AutoVerification::RuleKind::Limit;
    reference.limitKind = AutoVerification::LimitKind::Reference;
    // The first interval, with no sex or ages, applies to everyone; the second is for women from
    // 18 to 65. The value 6.10 lies between their upper limits, 9.0 and 4.5, so whether it is held
    // shows which interval was chosen.
    const AutoVerification tsh({reference}, {{QStringLiteral("TSH"), QString(), std::nullopt, std::nullopt, 0.1, 9.0},
                                             {QStringLiteral("TSH"), QStringLiteral("F"), 18, 65, 0.4, 4.5}});
    const QList<RequestRow> rows{row("TSH", "TSH", "6.10")};
    const QDateTime submitted(QDate(2027, 1, 4), QTime(9, 0));
    // The lower-case sex and the padded age must still match the interval for F, 18 to 65, where
    // 6.10 exceeds 4.5.
    const QList<RuleRelease::Decision> woman =
        RuleRelease::decide(tsh, rows, {}, submitted, {}, {}, QStringLiteral("f"), QStringLiteral(" 40 "));
    ASSERT_EQ(woman.size(), 1);
    ASSERT_TRUE(woman.at(0).held());
    EXPECT_EQ(woman.at(0).hold->reason,
              QString::fromUtf8("held: reference interval, 6.10 above 4.50 (F, 18\u201365 y)"));
    // Age 70 falls outside 18 to 65, so the general interval decides, and 6.10 is within 0.1 to
    // 9.0.
    EXPECT_FALSE(RuleRelease::decide(tsh, rows, {}, submitted, {}, {}, QStringLiteral("F"), QStringLiteral("70"))
                     .at(0)
                     .held());
    EXPECT_FALSE(RuleRelease::decide(tsh, rows, {}, submitted, {}, {}, QStringLiteral("F"), QString()).at(0).held())
        << "no age: only the interval for every age";
}

TEST(RuleRelease, TheDownloadedRowsGiveTheirSpecimenIndicesByItem)
{
    FlexGrid downloaded;
    downloaded.setCols(8);
    downloaded.setRows(4);
    // Row 0 holds the headings. The index columns are recognised by heading text regardless of
    // case and surrounding spaces, and the part before "index" becomes the upper-case key, here
    // HAEMOLYSIS.
    downloaded.setTextMatrix(0, 4, QStringLiteral("ItemID"));
    downloaded.setTextMatrix(0, 6, QStringLiteral(" haemolysisindex "));
    downloaded.setTextMatrix(0, 7, QStringLiteral("IcterusIndex"));
    // Each entry gives the item, haemolysis and icterus. "K " must be stored under the trimmed key
    // K for the lookups below to find it.
    const QStringList rows[] = {{"K ", "60", "2"}, {"NA", "", "x"}, {"GLU", "12.5", ""}};
    for (int r = 0; r < 3; ++r) {
        downloaded.setTextMatrix(r + 1, 4, rows[r].at(0));
        downloaded.setTextMatrix(r + 1, 6, rows[r].at(1));
        downloaded.setTextMatrix(r + 1, 7, rows[r].at(2));
    }
    const RuleRelease::SpecimenIndices indices = RuleRelease::specimenIndices(downloaded);
    EXPECT_EQ(indices.value(QStringLiteral("K")).value(QStringLiteral("HAEMOLYSIS")), 60.0);
    EXPECT_EQ(indices.value(QStringLiteral("K")).value(QStringLiteral("ICTERUS")), 2.0);
    // The lookup returns an empty set for an absent key too, so this holds whether NA is left out
    // or stored with no indices.
    EXPECT_TRUE(indices.value(QStringLiteral("NA")).isEmpty()) << "an empty or unreadable index is none";
    EXPECT_EQ(indices.value(QStringLiteral("GLU")).size(), 1);

    FlexGrid plain;
    plain.setCols(8);
    plain.setRows(2);
    plain.setTextMatrix(1, 4, QStringLiteral("K"));
    EXPECT_TRUE(RuleRelease::specimenIndices(plain).isEmpty()) << "rows without the columns carry none";
}

TEST(RuleRelease, RowsWithValuesAreDecidedAndHeldOnesSayWhyBesideTheirBadge)
{
    const QList<RequestRow> rows{row("K", "Potassium", "6.5"), row("GLU", "Glucose", ""), row(" K ", "Potassium", "4.1"),
                                 row("K", "Potassium", "5.0")};
    RuleRelease::SpecimenIndices indices;
    // An index of 40 stays under the limit of 50, so at first only the critical rule can hold a
    // row.
    indices.insert(QStringLiteral("K"), {{QStringLiteral("HAEMOLYSIS"), 40.0}});
    const QList<RuleRelease::Decision> decisions =
        RuleRelease::decide(rules(), rows, {}, QDateTime(QDate(2027, 1, 4), QTime(9, 0)), {}, indices);
    ASSERT_EQ(decisions.size(), 3) << "a row without a value has nothing to verify";
    // Row numbers count from 1 and include rows skipped for lack of a value, so the second
    // decision belongs to row 3. Marking the grid relies on this numbering.
    EXPECT_EQ(decisions.at(0).result.rowNumber, 1);
    ASSERT_TRUE(decisions.at(0).held());
    EXPECT_EQ(decisions.at(0).hold->ruleId, 7);
    EXPECT_EQ(decisions.at(1).result.rowNumber, 3);
    EXPECT_FALSE(decisions.at(1).held());
    EXPECT_EQ(RuleRelease::clearCount(decisions), 2);
    EXPECT_EQ(RuleRelease::caption(2), QStringLiteral("Verify the 2 clear results"));

    // Inserting again replaces the entry for K. Indices are kept by item, so 51 now holds all
    // three K rows, including the otherwise clear 4.1 and 5.0.
    indices.insert(QStringLiteral("K"), {{QStringLiteral("HAEMOLYSIS"), 51.0}});
    const QList<RuleRelease::Decision> haemolysed =
        RuleRelease::decide(rules(), rows, {}, QDateTime(QDate(2027, 1, 4), QTime(9, 0)), {}, indices);
    EXPECT_EQ(RuleRelease::clearCount(haemolysed), 0);
    EXPECT_EQ(haemolysed.at(1).hold->reason, QStringLiteral("held: haemolysis index 51 above 50"));

    FlexGrid grid;
    grid.setCols(RequestColumn::Count);
    grid.setRows(5);
    // Row 1 already carries a flag before marking, so the hold must be appended to the badge and
    // its explanation. With 6.5 and index 51 both rules match, yet the explanation gives only the
    // critical range.
    grid.setRowFlag(1, QStringLiteral("H"), QColor(Qt::red), QStringLiteral("high"));
    RuleRelease::markHeld(grid, haemolysed);
    EXPECT_EQ(grid.rowFlag(1), QStringLiteral("H,\u00a0HELD"));
    EXPECT_EQ(grid.rowFlagExplanation(1), QStringLiteral("high\nheld: critical range, 6.5 at or above 6.5"));
    EXPECT_EQ(grid.rowFlag(3), QStringLiteral("HELD"));
    EXPECT_EQ(grid.rowFlagExplanation(3), QStringLiteral("held: haemolysis index 51 above 50"));
    // Row 2 has no value and therefore no decision, so marking leaves it without a badge.
    EXPECT_TRUE(grid.rowFlag(2).isEmpty());

    // This uses the first decisions, made with index 40, so two rows are clear and only row 1 is
    // listed. The padded request number is trimmed in the message.
    EXPECT_EQ(RuleRelease::releasedMessage(QStringLiteral(" 24020 "), decisions),
              QStringLiteral("2 clear results of request 24020 verified by rule.\n\nLeft for a person to verify:\n"
                             "Potassium (row 1): held: critical range, 6.5 at or above 6.5"));
}

} // namespace
