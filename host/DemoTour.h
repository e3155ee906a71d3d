#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <deque>

class QWidget;

namespace tessaly::host {

// Walks the road of one typical request by itself, the way a technologist
// would: it waits for each window to appear and presses keys and clicks on
// the real widgets, never calling into the component's logic. Screenshots of
// every window go into the output folder.
class DemoTour : public QObject
{
    Q_OBJECT

public:
    explicit DemoTour(QString outputFolder, QObject *parent = nullptr);

    // Arms the tour; it starts acting once the result-entry window shows.
    void start();
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    QStringList screenshots() const { return m_screenshots; }

private:
    struct Step
    {
        QString description;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void addSteps();
    void step(QString description, std::function<bool()> ready, std::function<void()> act);
    void tick();
    void fail(const QString &why);
    void screenshot(QWidget *window, const QString &name);

    QString m_outputFolder;
    std::deque<Step> m_steps;
    QTimer m_timer;
    int m_waitedTicks = 0;
    bool m_failed = false;
    QString m_failure;
    QStringList m_screenshots;
};

} // namespace tessaly::host
