#pragma once

#include "UiScript.h"

#include <QStringList>

class QWidget;

namespace tessaly::host {

// Walks the road of one demo request by itself, the way a technologist
// would: it waits for each window and presses keys and clicks on the real
// widgets, never calling into the component's logic. A screenshot of every
// window of the typical road goes into the output folder.
//
// Request 24004, the short form, gets a road of its own: its sample is found
// only through the sample search, its analyser result is taken over, and
// the entry is saved with an accession number, so that its result report
// has something to show. Request 24003, whose recorded results include a
// reactive one the analyser flagged, only opens to have its grid's flags
// pictured and closes again, and so does request 24020, whose result the
// laboratory's delta-check rule holds. Every other request walks the
// typical road of 24001: look-up by list, take-over, a corrected value, the
// report verified in the viewer and exported.
class DemoTour : public UiScript
{
    Q_OBJECT

public:
    static constexpr const char *ShortFormRequest = "24004";
    static constexpr const char *FlagsRequest = "24003";
    static constexpr const char *HeldRequest = "24020";

    explicit DemoTour(QString outputFolder, const QString &request = {}, QObject *parent = nullptr);

    QStringList screenshots() const { return m_screenshots; }

private:
    void addTypicalRoad();
    void addShortFormRoad();
    // Opens on the recorded results, pictures the window as `screenshotName`, closes.
    void addRecordedRoad(const QString &screenshotName);
    void screenshot(QWidget *window, const QString &name);

    QString m_outputFolder;
    QStringList m_screenshots;
};

} // namespace tessaly::host
