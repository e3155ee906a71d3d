/*
 * Owns the listening socket and drives one AstmLink for each connection. run() waits for a
 * connection, and serve() then loops over wait, receive, answer, log and hand over until the peer
 * leaves or a stop signal comes. Both loops wait through the same StopSignals object and test
 * stopSignal before each wait. Everything happens on the calling thread, so the callbacks hold up
 * further reading while they run, and another analyser waits until the current connection ends.
 */
#include "AstmListener.h"

#include "AstmLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace tessaly::interfaces {

namespace {

// The handler does no more than store the signal's number here; zero means that no stop was asked
// for.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int number) { stopSignal = number; }

// Reads errno, so it has to be called before another system call can change it.
std::runtime_error systemError(const QString &what)
{
    return std::runtime_error(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

// The stop signals are blocked except while the listener waits, so that
// one arriving between two waits is seen by the next wait (ppoll) and not lost.
class StopSignals
{
public:
    StopSignals()
    {
        // Cleared so that a signal which ended an earlier run() does not end this one at once.
        stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_BLOCK, &stops, &m_oldMask);
        // The mask used while waiting is the caller's own with both stop signals taken out, so
        // they get through during ppoll even if the caller had them blocked.
        m_waitMask = m_oldMask;
        sigdelset(&m_waitMask, SIGINT);
        sigdelset(&m_waitMask, SIGTERM);
    }
    ~StopSignals()
    {
        // The mask goes back while our handlers are still installed: a stop signal still pending
        // is delivered here and reaches onStopSignal, not the earlier action, which by default
        // would end the process.
        sigprocmask(SIG_SETMASK, &m_oldMask, nullptr);
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Waits for the descriptors until ready, a stop signal or the timeout;
    // returns ppoll's result (-1 with EINTR for a signal).
    int wait(pollfd *fds, nfds_t count, int timeoutMs) const
    {
        // Splits milliseconds into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns. A
        // negative timeout passes a null pointer instead, which makes ppoll wait without limit.
        timespec timeout{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
        return ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &m_waitMask);
    }

private:
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
    sigset_t m_oldMask = {};
    sigset_t m_waitMask = {};
};

bool sendAll(int connection, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error return here where SIGPIPE would otherwise end the process.
        const ssize_t n = ::send(connection, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Serves one connection until it closes or a stop signal comes; returns
// whether a signal came.
bool serve(int connection, const StopSignals &signals, const AstmListener::Transmission &onTransmission,
           const AstmListener::Log &log)
{
    AstmLink link;
    char buffer[4096];
    while (stopSignal == 0) {
        pollfd fd{connection, POLLIN, 0};
        // The timeout applies only inside a transmission; between transmissions an analyser may
        // stay silent for as long as it likes.
        const int ready = signals.wait(&fd, 1, link.inTransmission() ? AstmLink::TimeoutMs : -1);
        if (ready < 0) {
            // After a signal the loop condition decides: a stop signal ends the loop, any other
            // just starts a new wait.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ready == 0) {
            link.timedOut();
        } else {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const QByteArray answer = link.receive(QByteArrayView(buffer, n));
            if (!answer.isEmpty() && !sendAll(connection, answer))
                break;
        }
        for (const QString &note : link.takeNotes())
            log(note);
        for (const QList<QByteArray> &records : link.takeTransmissions())
            onTransmission(records);
    }
    // Leaving the loop by break skips the logging inside it, so notes from the last receive are
    // logged here.
    for (const QString &note : link.takeNotes())
        log(note);
    return stopSignal != 0;
}

} // namespace

AstmListener::AstmListener(const QString &address, quint16 port)
{
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1)
        throw std::runtime_error(QStringLiteral("\"%1\" is no IPv4 address").arg(address).toStdString());
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw systemError(QStringLiteral("No socket could be made"));
    const int yes = 1;
    // Lets a restarted listener bind its port while connections of the previous run still linger
    // in TIME_WAIT.
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || ::listen(m_socket, 4) != 0) {
        // The error is built before the close, which could overwrite errno. The socket must be
        // closed here because the destructor does not run when a constructor throws.
        const std::runtime_error error = systemError(QStringLiteral("Port %1 on %2 cannot be listened on").arg(port).arg(address));
        ::close(m_socket);
        throw error;
    }
    socklen_t length = sizeof where;
    // Reads back the bound address, since with port 0 the number is known only after bind.
    getsockname(m_socket, reinterpret_cast<sockaddr *>(&where), &length);
    m_port = ntohs(where.sin_port);
}

AstmListener::~AstmListener()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int AstmListener::run(const Transmission &onTransmission, const Log &log)
{
    // Lives for the whole run, so the stop signals stay blocked while a connection is served and
    // the caller's handling returns when run() ends.
    const StopSignals signals;
    while (stopSignal == 0) {
        pollfd fd{m_socket, POLLIN, 0};
        const int ready = signals.wait(&fd, 1, -1);
        if (ready < 0 && errno != EINTR)
            throw systemError(QStringLiteral("Waiting for an analyser failed"));
        if (ready <= 0)
            continue;
        sockaddr_in peer = {};
        socklen_t length = sizeof peer;
        const int connection = ::accept4(m_socket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        char name[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, name, sizeof name);
        log(QStringLiteral("Analyser connected from %1:%2").arg(QLatin1String(name)).arg(ntohs(peer.sin_port)));
        const bool stopped = serve(connection, signals, onTransmission, log);
        ::close(connection);
        log(stopped ? QStringLiteral("Connection closed: stopping") : QStringLiteral("Analyser disconnected"));
    }
    return int(stopSignal);
}

} // namespace tessaly::interfaces
