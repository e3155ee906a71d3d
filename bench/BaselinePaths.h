#pragma once

#include "PathCase.h"
#include "RawClient.h"

#include <string>
#include <vector>

namespace tessaly::db {
class Dialect;
}

namespace tessaly::bench {

// The baseline of each pair: the same statements and procedure steps as the
// component's path, in the same order and under the same conditions, on an
// engine's client API with values the client holds as UTF-8 already, bound in
// place, and every row read by column index into storage kept from call to
// call (the columns are found by name once, here).
class BaselinePaths
{
public:
    // Prepares every statement once, from the component's commands in `dialect`.
    BaselinePaths(RawClient &client, const db::Dialect &dialect, const PathCase &c);

    // Returns how many downloaded and grid rows it read, as ComponentPaths::open.
    size_t open(const std::string &requestNum);
    void lookup();
    size_t takeOver();

    struct SaveRow
    {
        std::string itemId, examName, value, cutOff, result, requestNum;
    };
    struct Save
    {
        std::string requestNum, employeeCode, formType, remarks, accessionNum, submitted, lraLogged, sampleNum,
            resultDate, instrumentId;
        std::vector<SaveRow> rows;
    };
    static Save saveOf(const resultentry::SaveRequest &request);
    void save(const Save &request);
    void setDurable(bool durable) { m_client.setDurable(durable); }

private:
    RawClient &m_client;
    std::string m_instrumentId;
    std::string m_entryMode;
    std::vector<std::string> m_sampleKey; // mode left out: date, analyser, sample, patient, RefNum
    std::vector<std::vector<std::string>> m_downloaded; // the 50 rows, columns 0 to 19
    std::vector<std::string> m_examIds;
    std::string m_instrumentTrimmed;
    std::string m_request, m_refNum, m_date, m_sampleNum; // the open's values, kept from call to call

    RawClient::Statement m_hospitalInfo, m_patientInformation, m_hemaWorkList, m_downloadedHema, m_axsymFill,
        m_axsymSample, m_resultWithCutOff, m_fillExams, m_logbookHas, m_saveToLogbook, m_saveWithCutOff,
        m_updateDownloaded;
    struct Columns
    {
        int title, company, address1, faxPath, refNum, orderDate, sampleNumber, resultDate, sampleNum, itemId, result;
    } m_columns{};
    RawRows m_header, m_context, m_found, m_downloadedRows, m_exams, m_rows, m_scratch;
};

} // namespace tessaly::bench
