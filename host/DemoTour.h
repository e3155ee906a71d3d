#pragma once

#include "UiScript.h"

#include <QStringList>

class QWidget;

namespace tessaly::host {

// Walks the road of one typical request by itself, the way a technologist
// would: it waits for each window and presses keys and clicks on the real
// widgets, never calling into the component's logic. A screenshot of every
// window goes into the output folder.
class DemoTour : public UiScript
{
    Q_OBJECT

public:
    explicit DemoTour(QString outputFolder, QObject *parent = nullptr);

    QStringList screenshots() const { return m_screenshots; }

private:
    void addSteps();
    void screenshot(QWidget *window, const QString &name);

    QString m_outputFolder;
    QStringList m_screenshots;
};

} // namespace tessaly::host
