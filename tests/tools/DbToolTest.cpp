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
        {{"frobnicate", "stock.db"}, 2, "unknown command: frobnicate"},
        {{"init"}, 2, "1 argument(s) expected, 0 given"},
        {{"init", "a.db", "b.db"}, 2, "1 argument(s) expected, 2 given"},
        {{"--locale", "xx_YY", "init", "a.db"}, 2, "unknown locale: xx_YY"},
        {{"init", "--", "-a.db"}, 1, "-a.db is an option, not a file"},
        {{"init", "postgresq://clerk:hunter22@server/stock"}, 1, "neither a file path nor a postgresql:// URI"},
        {{"init", "host=127.0.0.1 port=1 user=clerk password=hunter22 dbname=stock"}, 1, "127.0.0.1"},
        {{"init", "postgresql://clerk:hunter22@[::1:5440/stock"}, 1, "IPv6"},
        {{"check", "password='hunter22' host=127.0.0.1 port=1"}, 1, "127.0.0.1"},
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
    // The sample stock, in a file another tool made (no keys), then one fault each.
    const struct {
        const char* fault;
        QString problem; // one line check lists
        bool repaired;   // whether --repair leaves a stock that adds up
    } cases[] = {
        {"update ARTICULOS set ARTDSC = 6001 where INTNDC = '24016IC04000045X' and ARTINO = 1 and ARTSNO = 2",
         "article 24016IC04000045X/1/2: available quantity (ARTDSC) 6001, but its total 6000 less its "
         "cancellations 0 is 6000",
         true},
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
        {"delete from ARTICULOS where INTNDC = '24001IC04000123A' and ARTINO = 2 and ARTSNO = 1",
         "export item 24001EC01000502M 1 line 1: cancellation of article 24001IC04000123A/2/1, which is not in stock",
         false},
    };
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

TEST(DbTool, RepairWritesEveryQuantityOrNoneAndRecordsWhatItChanged) {
    ScratchDatabase db;
    ASSERT_EQ(tool({"sample", db.path()}, db.dir()).status, 0);
    db.exec("update ARTICULOS set ARTDSC = 1 where INTNDC in ('23073IC03001877B', '24016IC04000045X')");
    // The second article's update fails, as a full disk would fail it.
    db.exec("create trigger no_space before update on ARTICULOS when new.INTNDC = '24016IC04000045X' "
            "begin select raise(abort, 'database or disk is full'); end");
    const Outcome r = tool({"check", "--repair", db.path()}, db.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("database or disk is full")) << r.err.toStdString();
    EXPECT_EQ(db.query("select ARTDSC from ARTICULOS where INTNDC = '23073IC03001877B'"), QStringList{"1.0"});
    EXPECT_EQ(db.query("select count(*) from HISTORY where OPERATION = 'repair'"), QStringList{"0"});

    db.exec("drop trigger no_space");
    EXPECT_EQ(tool({"check", "--repair", db.path()}, db.dir()).status, 0);
    EXPECT_EQ(db.query("select ARTDSC, typeof(ARTDSC) from ARTICULOS where ARTINO = 1 and INTNDC in "
                       "('23073IC03001877B', '24016IC04000045X') order by INTNDC, ARTSNO"),
              (QStringList{"1250.5|real", "10000.0|real", "6000.0|real"}));
    // Each quantity rewritten is an entry of the history, before and after, and the chain holds.
    const QStringList repairs = tool({"history", "--csv", db.path()}, db.dir()).out.split(u'\n').filter(",repair,");
    ASSERT_EQ(repairs.size(), 3) << repairs.join(u'\n').toStdString();
    EXPECT_TRUE(repairs[0].endsWith(",repair,23073IC03001877B,1,0,,,1,1250.5")) << repairs[0].toStdString();
    EXPECT_EQ(tool({"history", "--verify", db.path()}, db.dir()).status, 0);
}
