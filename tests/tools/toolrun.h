#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// A program run as a user runs it from a shell, for the tool's tests.
namespace toolrun {

struct Result {
    int exitCode = -1;   // -1 when it did not end by itself
    QByteArray out;
    QByteArray err;
};

/// Runs `program` with `args`, `input` on its standard input (then closed),
/// `inChild` run in the child before it starts, in `environment`; waits for
/// it to end, failing the test if it has not after `timeoutMs`.
Result run(const QString& program, const QStringList& args, const QByteArray& input = {},
           const std::function<void()>& inChild = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 300000);

}  // namespace toolrun
