#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaly::bench {

// An embedded demo laboratory with N generated requests, made once by
// `tessaly-host init FOLDER --scale N` and kept in the bench data folder
// (scale-N-KEY/lab, KEY naming the scripts it was made from) for every later
// run: the million-request laboratory is made once, not on every run.
class ScaleLaboratory
{
public:
    // Nothing when the host program beside this one cannot generate
    // laboratories; `why` then says so.
    static std::optional<ScaleLaboratory> obtain(int64_t requests, QString &why);

    const QString &folder() const { return m_folder; }
    int64_t requests() const { return m_requests; }

private:
    ScaleLaboratory(QString folder, int64_t requests) : m_folder(std::move(folder)), m_requests(requests) {}

    QString m_folder;
    int64_t m_requests = 0;
};

} // namespace tessaly::bench
