#include "ReportComposer.h"

#include "Report.h"
#include "PrintableText.h"
#include "ReportErrors.h"
#include "ReportCriticalCall.h"
#include "ReportResultFlags.h"
#include "TemplateTags.h"

#include <kainjow/mustache.hpp>

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace tessaly::reporting {

namespace mustache = kainjow::mustache;

struct ReportComposer::Data
{
    mustache::data root;
    QHash<QString, qint64> listSizes; // name of a list in the data -> its length, the longest for "Rows"
    // A page section is drawn once per page: read and checked once.
    std::optional<mustache::mustache> pageHeader;
    std::optional<mustache::mustache> pageFooter;
};

namespace {

// The names the template's tags spell, by their lower-case form. A server
// returns column names in its own case (PostgreSQL folds the procedures'
// unquoted names to lower case) while the template writes them as the
// laboratory contract does; a column is offered under the template's
// spelling, so that {{PatientName}} finds "patientname".
class TagNames
{
public:
    explicit TagNames(const ReportTemplate &reportTemplate)
    {
        static const QRegularExpression tag(QStringLiteral("\\{\\{\\{?\\s*[#^/&]?\\s*([^\\s{}!>=]+)\\s*\\}?\\}\\}"));
        for (const QString *section : {&reportTemplate.pageHeader, &reportTemplate.pageFooter, &reportTemplate.body})
            for (const QRegularExpressionMatch &match : tag.globalMatch(*section)) {
                const QString name = match.captured(1);
                m_names.insert(name);
                if (!m_spelling.contains(name.toLower()))
                    m_spelling.insert(name.toLower(), name);
            }
    }

    QString spelling(const QString &column) const { return m_spelling.value(column.toLower(), column); }

    // Whether a tag may look the name up: spelt as it is, or as the first
    // part of a dotted name. Every tag is found here: the template reader
    // refuses a change of delimiters.
    bool mayName(const QString &name) const
    {
        const QString prefix = name + u'.';
        for (const QString &spelt : m_names)
            if (spelt == name || spelt.startsWith(prefix))
                return true;
        return false;
    }

private:
    QHash<QString, QString> m_spelling;
    QSet<QString> m_names; // as spelt, every spelling
};

} // namespace

namespace {

std::string utf8(const QString &text) { return text.toStdString(); }

// A value from the laboratory or the host, as the report may print it.
std::string printable(const QString &text) { return utf8(PrintableText::of(text)); }

// A column value. An empty one is false, so that "{{#DateVerified}}...{{/DateVerified}}"
// draws only what the row has; as a placeholder it still prints nothing.
mustache::data columnValue(const QString &text)
{
    if (text.isEmpty())
        return mustache::data(false);
    return mustache::data(printable(text));
}

// A table's rows as template data. The keys (the columns as the tags spell
// them) and the finding of the flag columns are worked out once per table;
// each row is turned into data once, however many lists it appears in.
class TableData
{
public:
    TableData(const db::Recordset &rows, const TagNames &names) : m_rows(rows), m_flags(rows), m_criticalCall(rows)
    {
        for (const QString &column : rows.columns())
            m_keys.push_back(utf8(names.spelling(column)));
        if (m_flags.applies())
            for (const QList<db::Value> &row : rows.rows())
                m_interpretations.push_back(m_flags.of(row));
        m_data.reserve(size_t(rows.rows().size()));
        for (qsizetype r = 0; r < rows.rows().size(); ++r)
            m_data.push_back(rowData(r));
    }

    const std::vector<mustache::data> &rows() const { return m_data; }

    mustache::data list() const
    {
        mustache::data list{mustache::data::type::list};
        for (const mustache::data &row : m_data)
            list.push_back(row);
        return list;
    }

    // The interpretation of every row, in order; none when the table has no
    // value or flag column.
    const std::vector<component::ResultInterpretation> &interpretations() const { return m_interpretations; }

private:
    mustache::data rowData(qsizetype index) const
    {
        const QList<db::Value> &row = m_rows.rows().at(index);
        mustache::data object;
        // The row's interpretation under the names of ReportResultFlags; the
        // row's own columns, set after them, win over them.
        if (m_flags.applies()) {
            const component::ResultInterpretation &interpretation = m_interpretations[size_t(index)];
            object.set(utf8(ReportResultFlags::LettersName), columnValue(interpretation.letters()));
            object.set(utf8(ReportResultFlags::WordsName), columnValue(interpretation.words()));
            const QColor colour = interpretation.colour();
            object.set(utf8(ReportResultFlags::ColourName), columnValue(colour.isValid() ? colour.name() : QString()));
        }
        if (m_criticalCall.applies())
            object.set(utf8(ReportCriticalCall::Name), columnValue(m_criticalCall.of(row)));
        for (int column = 0; column < m_rows.columnCount(); ++column)
            object.set(m_keys[size_t(column)], columnValue(row.at(column).toText()));
        return object;
    }

    const db::Recordset &m_rows;
    const ReportResultFlags m_flags;
    const ReportCriticalCall m_criticalCall;
    std::vector<std::string> m_keys;
    std::vector<component::ResultInterpretation> m_interpretations;
    std::vector<mustache::data> m_data;
};

// Every letter the tables' rows use, once, in order of first use, with its
// legend word.
mustache::data legendData(const std::vector<TableData> &tables, qint64 &size)
{
    QList<component::ResultInterpretation::Mark> used;
    for (const TableData &table : tables)
        for (const component::ResultInterpretation &interpretation : table.interpretations())
            for (const component::ResultInterpretation::Mark &mark : interpretation.marks())
                if (std::none_of(used.cbegin(), used.cend(),
                                 [&mark](const auto &seen) { return seen.letter == mark.letter; }))
                    used.append(mark);
    size = used.size();
    if (used.isEmpty())
        return mustache::data(false);
    mustache::data list{mustache::data::type::list};
    for (const component::ResultInterpretation::Mark &mark : used) {
        mustache::data entry;
        entry.set("Letter", printable(mark.letter));
        entry.set("Word", printable(mark.word));
        list.push_back(entry);
    }
    return list;
}

// As mustache's own escape, but with the numeric form of the apostrophe,
// which Qt's HTML reader knows.
std::string escapeHtml(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

mustache::mustache compile(const QString &section)
{
    mustache::mustache compiled(utf8(section));
    compiled.set_custom_escape(escapeHtml);
    return compiled;
}

QString render(const QString &section, const mustache::data &data)
{
    mustache::mustache compiled = compile(section);
    return QString::fromStdString(compiled.render(data));
}

} // namespace

ReportComposer::ReportComposer(const Report &report, const std::vector<db::Recordset> &tables,
                               const QDateTime &printedAt)
    : m_report(report), m_data(std::make_unique<Data>())
{
    mustache::data &root = m_data->root;
    root.set("ReportTitle", utf8(report.title()));
    if (report.displayPrintTimestamp())
        root.set("PrintTimestamp", utf8(QLocale().toString(printedAt, QLocale::ShortFormat)));
    if (!report.textPropertyName().isEmpty())
        root.set(utf8(report.textPropertyName()), printable(report.textProperty()));
    for (const ParameterField &field : report.parameterFields())
        root.set(utf8(field.name()), printable(field.currentValue().value_or(QString())));

    const TagNames names(report.reportTemplate());
    const auto &tableList = report.tables();
    std::vector<TableData> tableData;
    tableData.reserve(tables.size());
    for (size_t i = 0; i < tableList.size() && i < tables.size(); ++i) {
        const TableData &table = tableData.emplace_back(tables[i], names);
        // A table the tags never name is left out of the data: copying the
        // rows of a long report into a list for nothing.
        if (names.mayName(tableList[i].name()))
            root[utf8(tableList[i].name())] = table.list();
        m_data->listSizes.insert(tableList[i].name(), tables[i].recordCount());
        // Procedures repeat a request's header on every row; its first row
        // gives the header once.
        if (tables[i].recordCount() > 0)
            root.set(utf8(tableList[i].name() + QStringLiteral("First")), table.rows().front());
    }

    qint64 legendSize = 0;
    const mustache::data legend = legendData(tableData, legendSize);
    root.set(utf8(ReportResultFlags::LegendName), legend);
    // As for tables: the first entry, for what a template draws once when
    // there is a legend at all.
    root.set(utf8(ReportResultFlags::LegendName + QStringLiteral("First")),
             legend.is_list() ? legend.list_value().front() : mustache::data(false));
    m_data->listSizes.insert(ReportResultFlags::LegendName, legendSize);

    const auto &groups = report.reportTemplate().groups;
    if (!groups)
        return;
    for (size_t i = 0; i < tableList.size() && i < tables.size(); ++i) {
        if (tableList[i].name() != groups->table)
            continue;
        const db::Recordset &rows = tables[i];
        const int column = rows.columnIndex(groups->column);
        if (column < 0)
            throw ReportError::make(ReportError::InvalidFileFormat,
                                    QStringLiteral("The report %1 groups by \"%2\", which is no column of the table %3.")
                                        .arg(report.filePath(), groups->column, groups->table));
        std::vector<mustache::data> groupRows;
        QHash<QString, qsizetype> groupIndex; // name -> its place in m_groupNames
        for (qsizetype r = 0; r < rows.rows().size(); ++r) {
            const QString name = rows.rows().at(r).at(column).toText();
            auto found = groupIndex.constFind(name);
            if (found == groupIndex.constEnd()) {
                found = groupIndex.insert(name, m_groupNames.size());
                m_groupNames.append(name);
                groupRows.emplace_back(mustache::data::type::list);
            }
            const qsizetype index = *found;
            groupRows[size_t(index)].push_back(tableData[i].rows()[size_t(r)]);
        }
        mustache::data list{mustache::data::type::list};
        m_data->listSizes.insert(QStringLiteral("Groups"), m_groupNames.size());
        for (qsizetype g = 0; g < m_groupNames.size(); ++g) {
            m_data->listSizes.insert(QStringLiteral("Rows"), std::max<qint64>(m_data->listSizes.value(QStringLiteral("Rows")),
                                                                             qint64(groupRows[size_t(g)].list_value().size())));
            mustache::data group;
            group.set("GroupName", printable(m_groupNames.at(g)));
            group["Rows"] = std::move(groupRows[size_t(g)]);
            list.push_back(group);
        }
        root["Groups"] = std::move(list);
    }
}

ReportComposer::~ReportComposer() = default;

// The worst case is counted on the tags before rendering: each section over
// a list repeats what it holds once per item of the list, whatever list the
// name turns out to mean inside the sections around it. {{#Results}} four
// deep over 100 rows would be 10^8 rows, gigabytes of text.
void ReportComposer::requireBoundedRepetition(const QString &section, const char *sectionName) const
{
    std::vector<double> open{1.0};
    double worst = 1.0;
    for (const TemplateTag &tag : TemplateTags::of(section)) {
        switch (tag.kind) {
        case TemplateTag::Kind::SectionBegin:
            open.push_back(open.back() * double(std::max<qint64>(1, m_data->listSizes.value(tag.name, 1))));
            worst = std::max(worst, open.back());
            break;
        case TemplateTag::Kind::InvertedBegin: open.push_back(open.back()); break;
        case TemplateTag::Kind::SectionEnd:
            if (open.size() > 1)
                open.pop_back();
            break;
        default: break;
        }
    }
    if (worst > MaxRepetitions)
        throw ReportError::make(ReportError::InvalidFileFormat,
                                QStringLiteral("The %1 of the report %2 would repeat rows %3 times, more than %4: "
                                               "sections over its tables are nested in each other.")
                                    .arg(QLatin1String(sectionName), m_report.filePath())
                                    .arg(worst, 0, 'g', 3)
                                    .arg(MaxRepetitions, 0, 'g', 3));
}

QString ReportComposer::body() const
{
    requireBoundedRepetition(m_report.reportTemplate().body, "body");
    return render(m_report.reportTemplate().body, m_data->root);
}

bool ReportComposer::hasPageHeader() const { return !m_report.reportTemplate().pageHeader.trimmed().isEmpty(); }

bool ReportComposer::hasPageFooter() const { return !m_report.reportTemplate().pageFooter.trimmed().isEmpty(); }

QString ReportComposer::renderPageSection(PageSection which, int pageNumber, int pageCount) const
{
    const bool header = which == PageSection::Header;
    std::optional<mustache::mustache> &compiled = header ? m_data->pageHeader : m_data->pageFooter;
    if (!compiled) {
        const ReportTemplate &t = m_report.reportTemplate();
        const QString &section = header ? t.pageHeader : t.pageFooter;
        requireBoundedRepetition(section, header ? "page header" : "page footer");
        compiled.emplace(compile(section));
    }
    // The page values lie over the report's own, without copying its rows.
    mustache::data page;
    page.set("PageNumber", utf8(QString::number(pageNumber)));
    page.set("PageCount", utf8(QString::number(pageCount)));
    mustache::context<std::string> context(&m_data->root);
    context.push(&page);
    return QString::fromStdString(compiled->render(context));
}

QString ReportComposer::pageHeader(int pageNumber, int pageCount) const
{
    return renderPageSection(PageSection::Header, pageNumber, pageCount);
}

QString ReportComposer::pageFooter(int pageNumber, int pageCount) const
{
    return renderPageSection(PageSection::Footer, pageNumber, pageCount);
}

} // namespace tessaly::reporting
