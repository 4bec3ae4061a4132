// The stock on a PostgreSQL server in trouble: a statement of a save that fails keeps
// what the statements before it wrote; a server that is silent, refuses the password,
// holds a lock past the saves' timeout, freezes in the middle of a call or drops the
// connection fails the call with the reason logged, and the next call connects again.
// A server is named in any form libpq takes, its password never shown.
#include "HistoryFlows.h"
#include "ServerStock.h"
#include "automation/clcancelMain.h"
#include "cancellations/frmRelArt.h"
#include "data/clConexion.h"
#include "platform/RuntimeError.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QUrl>
#include <csignal>

using namespace quendarx;
using namespace quendarx::test;

namespace {

// The clerk of this process at article D-1 1/0 (10 available) on the server.
class ServerEngine : public ServerStock {
protected:
    void SetUp() override {
        if (!setUpWithDeclaration("insert into ARTICULOS values ('ART-1', 'D-1', 1, 0, '8471.30.00', 10, 1.5, 15, 10)"))
            return;
        onArticle();
        basGlobal().conexionLocal().setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + uri());
    }
    // Registers `quantity` of the article against the host's item; true when it saved.
    bool registerQuantity(const QString& quantity, const std::function<void(Form&)>& beforeF11 = {}) {
        return pressF11(frmRelArt::instance(), {{"txtDescuento", quantity}, {"txtARTVEN", "31/12/2027"}}, beforeF11);
    }
    static clConexion& cn() { return basGlobal().conexionLocal(); }
    int declarations(const QString& code) {
        Recordset rs;
        cn().setSql(sql::countDeclaration(code));
        return cn().GetRecordset(rs) ? rs.Fields("Cant").toInt() : -1;
    }
    bool insertDeclaration(const QString& code) {
        cn().setSql(sql::insertDeclaration("2", code, "Segunda", "16/01/2026"));
        return cn().Execute() == 1;
    }
};

// A backend stopped until the end of the scope (25 s at most, should the call under test
// wait for it).
struct FrozenBackend {
    explicit FrozenBackend(qint64 backend) : pid(pid_t(backend)), stopped(pid > 0 && ::kill(pid, SIGSTOP) == 0) {
        QProcess::startDetached("sh", {"-c", QStringLiteral("exec >/dev/null 2>&1; sleep 25; kill -CONT %1").arg(pid)});
    }
    ~FrozenBackend() {
        if (stopped)
            ::kill(pid, SIGCONT);
    }
    pid_t pid;
    bool stopped;
};

} // namespace

TEST_F(ServerEngine, AFailedStatementInASaveKeepsWhatTheStatementsBeforeItWrote) {
    cn().Connect();
    ASSERT_TRUE(cn().BeginTransaction());
    EXPECT_TRUE(insertDeclaration("D-2"));
    EXPECT_FALSE(insertDeclaration("d-2"));
    EXPECT_TRUE(cn().lastError().contains("23505")) << cn().lastError().toStdString(); // unique violation
    EXPECT_TRUE(cn().InTransaction());
    EXPECT_TRUE(insertDeclaration("D-3"));
    EXPECT_TRUE(cn().CommitTransaction());
    EXPECT_EQ(query("select INTNDC from OPERACIONES order by qx_row"), (QStringList{"D-1", "D-2", "D-3"}));
}

TEST_F(ServerEngine, AServerNotReachedOrLostIsTriedAgainAtTheNextCallAndASaveCutOffLeavesNothing) {
    const QString database = QUrl(uri()).path().mid(1);
    auto allowConnections = [&](bool allow) {
        const QString sql =
            QStringLiteral("alter database %1 allow_connections %2").arg(database, allow ? "true" : "false");
        EXPECT_EQ(QProcess::execute("psql", {"-X", "-q", "-d", serverUri("postgres"), "-c", sql}), 0);
    };
    auto dropConnections = [&] {
        exec("select pg_terminate_backend(pid) from pg_stat_activity where application_name = 'quendarx' "
             "and datname = current_database()");
    };
    allowConnections(false);
    EXPECT_THROW(cn().Connect(), RuntimeError);
    EXPECT_EQ(declarations("D-1"), -1);
    allowConnections(true);
    EXPECT_EQ(declarations("D-1"), 1) << cn().lastError().toStdString();
    // Restarted between two calls: the next call connects again.
    dropConnections();
    EXPECT_EQ(declarations("D-1"), 1) << cn().lastError().toStdString();
    // Lost in the middle of a save: every later statement fails (on a new connection it
    // would be written outside the save's transaction), the commit too, none of it stays.
    ASSERT_TRUE(cn().BeginTransaction());
    EXPECT_TRUE(insertDeclaration("D-2"));
    dropConnections();
    for (const char* code : {"D-3", "D-4"}) {
        EXPECT_FALSE(insertDeclaration(code)) << code;
        EXPECT_FALSE(cn().InTransaction());
    }
    EXPECT_FALSE(cn().CommitTransaction());
    EXPECT_EQ(query("select count(*) from OPERACIONES"), QStringList{"1"});
    // The next save connects again (once, before its transaction).
    EXPECT_TRUE(registerQuantity("4"));
    EXPECT_EQ(query("select ARTDSC from ARTICULOS"), QStringList{"6"});
}

TEST_F(ServerEngine, ConectarDbReportsAServerThatIsSilentOrRefusesThePassword) {
    QTcpServer silent; // takes connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QString wrong = uri();
    wrong.replace(qEnvironmentVariable("PGPASSWORD"), QStringLiteral("not-the-secret-7319"));
    // The clerk reads the reason in the regional language (C here: English); the log has
    // the server's own words. No password in either.
    ScopedLocale english(QLocale::c());
    const struct {
        QString location, told;
        const char* logged;
    } cases[] = {
        {QStringLiteral("postgresql://clerk:secret-4471@127.0.0.1:%1/stock").arg(silent.serverPort()),
         QStringLiteral("could not be established"), "timeout"},
        {wrong, QStringLiteral("refused the user name or the password"), "password authentication failed"},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        clcancelMain cm;
        cm.Ubicacion_Base_Datos(c.location);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(cm.Conectar_DB());
        EXPECT_LT(timer.elapsed(), 8000);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].style, 4112);
        EXPECT_TRUE(boxes.shown[0].text.contains(c.told)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(log.text().contains(QLatin1String(c.logged), Qt::CaseInsensitive)) << log.text().toStdString();
        for (const QString& said : {boxes.shown[0].text, log.text()})
            EXPECT_FALSE(said.contains("secret-4471") || said.contains("not-the-secret-7319")) << said.toStdString();
    }
}

TEST_F(ServerEngine, AStatementRefusedAfterWaitingForALockLogsTheServersReason) {
    // Another program keeps the article locked past the saves' lock timeout.
    QProcess holder;
    holder.start("psql", {"-X", "-q", "-d", uri()});
    holder.write("begin;\nselect ARTINO from ARTICULOS for update;\n\\echo LOCKED\nselect pg_sleep(15);\n");
    QByteArray out;
    while (!out.contains("LOCKED") && holder.waitForReadyRead(10000))
        out += holder.readAllStandardOutput();
    ASSERT_TRUE(out.contains("LOCKED"));
    cn().Connect();
    EXPECT_FALSE(registerQuantity("4"));
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_EQ(boxes.texts(), QStringList{"16 Error en actualizar CANTIDAD DISPONIBLE"});
    EXPECT_TRUE(log.text().contains("lock timeout (SQLSTATE 55P03)")) << log.text().toStdString();
}

TEST_F(ServerEngine, ABackendThatStopsAnsweringFailsTheSaveWithinTenSecondsAndTheNextSaveGoesOn) {
    cn().Connect();
    std::unique_ptr<FrozenBackend> frozen;
    QElapsedTimer timer;
    // The screen has read the article; its save finds the backend frozen.
    EXPECT_FALSE(registerQuantity("4", [&](Form&) {
        Recordset rs;
        cn().setSql(QStringLiteral("select pg_backend_pid() as PID"));
        frozen = std::make_unique<FrozenBackend>(cn().GetRecordset(rs) ? rs.Fields("PID").toLongLong() : 0);
        timer.start();
    }));
    ASSERT_TRUE(frozen && frozen->stopped);
    EXPECT_GE(timer.elapsed(), 9000);
    EXPECT_LT(timer.elapsed(), 14000);
    EXPECT_EQ(boxes.texts(), QStringList{"16 Error en descontar Cantidad"});
    EXPECT_TRUE(log.text().contains("the server did not answer for 10 s")) << log.text().toStdString();
    frozen.reset();
    // Thawed: the next registration connects again and saves.
    EXPECT_TRUE(registerQuantity("4"));
    EXPECT_EQ(query("select count(*), sum(ARTCDS) from CANCELACIONES"), QStringList{"1|4"});
    EXPECT_EQ(query("select ARTDSC from ARTICULOS"), QStringList{"6"});
}

TEST_F(ServerEngine, KeywordsAndTheSchemeInAnyLetterCaseNameTheServerAndNoPasswordIsShown) {
    // The password comes from the environment (PGPASSWORD), as from ~/.pgpass.
    const QString keywords = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                 .arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                                      qEnvironmentVariable("PGUSER"), uri().section(u'/', -1));
    const QString scheme = "POSTGRES" + uri().mid(uri().indexOf(u':'));
    for (const QString& location :
         {keywords, scheme, keywords + " password=wrongpass123", scheme + "?password=wrongpass123"}) {
        SCOPED_TRACE(location.toStdString());
        const bool reached = !location.contains("wrongpass123");
        const WorkerRun r = runTool({"check", location});
        EXPECT_EQ(r.exitCode, reached ? 0 : 1) << r.errors.toStdString();
        EXPECT_EQ(r.errors.contains("password authentication failed"), !reached) << r.errors.toStdString();
        EXPECT_FALSE((r.lines.join('\n') + r.errors).contains("wrongpass123")) << r.errors.toStdString();

        clConexion conexion;
        conexion.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + location);
        try {
            conexion.Connect();
        } catch (const RuntimeError&) {
        }
        EXPECT_EQ(conexion.Connected(), reached);
        EXPECT_FALSE(conexion.lastError().contains("wrongpass123")) << conexion.lastError().toStdString();
    }
}

// A statement's shape met again with values of other types (a whole number, then a text
// that is no number) runs as prepared for those types, however often the two alternate.
TEST_F(ServerEngine, OneShapeWithValuesOfOtherTypesRunsAsPreparedForThem) {
    connectLibrary(uri());
    clConexion& cn = basGlobal().conexionLocal();
    sql::Statement statement;
    statement.shape = QStringLiteral("select ? as V");
    for (const QVariant& value : {QVariant(qlonglong(7)), QVariant(QStringLiteral("siete")), QVariant(qlonglong(8)),
                                  QVariant(QStringLiteral("ocho")), QVariant(qlonglong(9))}) {
        statement.values = {value};
        cn.setSql(statement);
        Recordset rs;
        ASSERT_TRUE(cn.GetRecordset(rs)) << qPrintable(cn.lastError());
        EXPECT_EQ(rs.Fields(QStringLiteral("V")).toString(), value.toString());
    }
}
