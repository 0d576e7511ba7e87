/*
 * Takes one child process through QProcess from set-up to exit and hands back its buffered output
 * as a Result.
 */
#include "toolrun.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace toolrun {

Result run(const QString& program, const QStringList& args, const QByteArray& input,
           const std::function<void()>& inChild, const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (inChild) process.setChildProcessModifier(inChild);
    process.start(program, args);
    if (!input.isEmpty()) process.write(input);
    // Without end-of-file, a program that reads all its input would wait until the timeout.
    process.closeWriteChannel();
    // ASSERT_TRUE would not compile here, as it returns without a value.
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << program.toStdString() << " did not finish";
    Result r;
    // After a crash exitCode() is not valid, hence -1.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

}  // namespace toolrun
