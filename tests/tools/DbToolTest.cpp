// quendarx-db as an operator runs it on stock files: arguments that do not fit (nothing
// created, no password shown), and check / check --repair.
#include "support/Logs.h"
#include "support/TestSupport.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendarx::test;

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Outcome tool(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(QX_DB_TOOL), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(DbTool, ArgumentsThatDoNotFitAreRefusedCreatingNothingAndShowingNoPassword) {
    // Port 1 of this machine answers nobody: a server location fails at once.
    const struct {
        QStringList args;
        int status;
        QString said; // part of standard error
    } cases[] = {
        {{}, 2, "usage: quendarx-db"},
        {{"init", "a.db", "b.db"}, 2, "1 argument(s) expected, 2 given"},
        {{"--locale", "xx_YY", "init", "a.db"}, 2, "unknown locale: xx_YY"},
        {{"init", "--", "-a.db"}, 1, "-a.db is an option, not a file"},
        {{"init", "postgresq://clerk:hunter22@server/stock"}, 1, "neither a file path nor a postgresql:// URI"},
        {{"init", "postgresql://clerk:hunter22@[::1:5440/stock"}, 1, "IPv6"},
        {{"copy", "missing.db", "host=127.0.0.1 port=1 password=hunter22"}, 1, "no such database file: missing.db"},
        {{"sample", "password=hunter22 host=127.0.0.1 port=1"}, 1, "quendarx-db: sample: connection to server"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const Outcome r = tool(c.args, dir.path());
        const std::string args = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.status, c.status) << args << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << args << "\n" << r.err.toStdString();
        EXPECT_FALSE((r.out + r.err).contains("hunter22")) << args << "\n" << r.err.toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList()) << args;
    }
}

TEST(DbTool, CheckFindsWhatDoesNotAddUpAndRepairMendsTheQuantities) {
    // The sample stock, in a file another tool made (no keys), then one fault each. (A quantity
    // too high and a cancellation without its article: tests/server.)
    const struct {
        const char* fault;
        QString problem; // one line check lists
        bool repaired;   // whether --repair leaves a stock that adds up
    } cases[] = {
        {"update ARTICULOS set ARTDSC = NULL where INTNDC = '24001IC04000123A' and ARTINO = 2 and ARTSNO = 1",
         "article 24001IC04000123A/2/1: available quantity (ARTDSC) null, but its total 40 less its cancellations "
         "12.25 is 27.75",
         true},
        {"update ARTICULOS set ARTDSC = -3 where INTNDC = '24001IC04000311K' and ARTINO = 2",
         "article 24001IC04000311K/2/0: available quantity (ARTDSC) -3 is below zero", true},
        // A cancellation changed by another tool, its article's quantity left alone; codes
        // match whatever their letter case.
        {"update CANCELACIONES set ARTCDS = 85.5, INTNDC = '24001ic04000311k' where ARTINO = 2 and ARTSNO = 0",
         "article 24001IC04000311K/2/0: available quantity (ARTDSC) 124.5, but its total 200 less its "
         "cancellations 85.5 is 114.5",
         true},
        // Left for a person: repair cannot make up for these.
        {"update CANCELACIONES set ARTCDS = 600 where INTNDC = '24001IC04000311K' and ARTINO = 1",
         "article 24001IC04000311K/1/0: cancelled 600, more than its total 500", false},
        {"update CANCELACIONES set EXTNRO = '24001ec01000456t', EXTITM = 1 where INTNDC = '24001IC04000311K' and "
         "ARTINO = 2",
         "export item 24001EC01000456T 1: line 1 is used by 2 cancellations", false},
    };
    // On a stock that keeps a history, each rewritten quantity is an entry of it.
    QTemporaryDir kept;
    const QString keeper = kept.filePath(QStringLiteral("stock.db"));
    ASSERT_EQ(tool({"sample", keeper}, kept.path()).status, 0);
    execFile(keeper, QString::fromUtf8(cases[1].fault));
    ASSERT_EQ(tool({"check", "--repair", keeper}, kept.path()).status, 0);
    EXPECT_TRUE(
        tool({"history", keeper, "--csv"}, kept.path()).out.endsWith(",repair,24001IC04000311K,2,0,,,-3,124.5\n"));
    ScratchDatabase sample(StockKind::Plain);
    ASSERT_EQ(tool({"sample", sample.path()}, sample.dir()).status, 0);
    EXPECT_EQ(tool({"check", sample.path()}, sample.dir()).out, sample.path() + ": the stock adds up\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        QTemporaryDir dir; // a copy of the sample, closed by the tool that made it
        const QString path = dir.filePath(QStringLiteral("stock.db"));
        ASSERT_TRUE(QFile::copy(sample.path(), path));
        execFile(path, QString::fromUtf8(c.fault));
        Outcome r = tool({"check", path}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.split(u'\n').contains(c.problem)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("problem(s)")) << r.err.toStdString();

        r = tool({"check", "--repair", path}, dir.path());
        EXPECT_EQ(r.status, c.repaired ? 0 : 1) << r.out.toStdString();
        if (c.repaired) {
            EXPECT_TRUE(r.out.startsWith("repaired article ")) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains("1 available quantity recomputed")) << r.out.toStdString();
            EXPECT_EQ(tool({"check", path}, dir.path()).status, 0);
        }
    }
}
