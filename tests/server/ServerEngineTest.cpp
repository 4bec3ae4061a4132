// The stock on a PostgreSQL server: the same record sets as on a stock file, saves that
// keep what their statements wrote before one failed, and the faults of a server.
#include "FaultSupport.h"
#include "ServerStock.h"
#include "automation/clcancelMain.h"
#include "data/Schema.h"
#include "data/clConexion.h"
#include "platform/RuntimeError.h"
#include "state/basGlobal.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace quendarx;
using namespace quendarx::test;

namespace {

QString connectionString(const QString& location) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + location;
}

// A record set as text: its column names, then every value with its type.
QString shown(const Recordset& rs) {
    QStringList lines{rs.columns().join(QLatin1Char(','))};
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? QStringLiteral("null")
                                 : QStringLiteral("%1:%2").arg(QLatin1String(v.typeName()),
                                                               v.metaType().id() == QMetaType::QDateTime
                                                                   ? v.toDateTime().toString(Qt::ISODate)
                                                                   : v.toString()));
        lines << cells.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

sql::NewCancellation cancellationOf(const QString& intndc, int artino, const QString& extnro, int extitm, int linord,
                                    const QString& quantity, const QString& artord) {
    return {QString::number(linord),
            intndc,
            QString::number(artino),
            QStringLiteral("0"),
            quantity,
            QStringLiteral("EXP"),
            QStringLiteral("CER"),
            QStringLiteral("31/12/2027"),
            artord,
            extnro,
            QString::number(extitm),
            QStringLiteral("06/12/2026 08:15:00")};
}

// What a clerk's day writes, in an order no key follows, then what every screen reads.
QStringList sameDay(clConexion& cn) {
    ScopedLocale locale(QLocale(QLocale::Spanish, QLocale::Argentina));
    const sql::Statement writes[] = {
        sql::insertDeclaration("2", "D-2", "Segunda", "20/02/2026"),
        sql::insertDeclaration("1", "D-1", "Primera", "15/01/2026"),
        sql::insertDeclaration("3", "D-3", "Misma fecha", "15/01/2026"),
        sql::insertArticle({"B", "D-1", "2", "0", "8471.30.00", "20,00", "1,50", "30,00", "20,00"}),
        sql::insertArticle({"A", "D-1", "1", "0", "", "1.000,50", "0,0845", "84,54", "1.000,50"}),
        sql::insertCancellation(cancellationOf("D-1", 1, "EXP-2", 1, 1, "2,5", "12,5")),
        sql::insertCancellation(cancellationOf("d-1", 1, "EXP-1", 2, 1, "3", "")),
        sql::insertCancellation(cancellationOf("D-1", 2, "exp-1", 2, 2, "4", "7")),
        sql::insertCancellation(cancellationOf("D-1", 1, "EXP-1", 1, 1, "1", "")),
        sql::updateCancellation({"D-1", 1, 0}, {"EXP-1", 1},
                                {"1,25", "E2", "C2", "01/01/2028", "no numérico", "06/12/2026 09:00:00"}),
        sql::updateAvailable({"d-1", 1, 0}, "993,75"),
    };
    for (const auto& w : writes) {
        cn.setSql(w);
        EXPECT_EQ(cn.Execute(), 1) << w.text.toStdString() << ": " << cn.lastError().toStdString();
    }
    cn.setSql(QStringLiteral("update ARTICULOS set ARTNCM = NULL where ARTNRO = 'A'"));
    EXPECT_EQ(cn.Execute(), 1);
    const sql::ArticleKey a{"d-1", 1, 0};
    const sql::Statement reads[] = {
        sql::declarationsByDate(),
        sql::articlesOfDeclaration("d-1"),
        sql::article(a),
        sql::cancellationsOfArticle(a),
        sql::cancellationsOfItem({"Exp-1", 2}),
        sql::cancellationsWithArticles({"EXP-1", 2}),
        sql::listingOfDeclaration("exp-1"),
        sql::countCancellation(a, {"exp-2", 1}),
        sql::maxLineOrder({"EXP-1", 2}),
        sql::sumCancelled(a),
        sql::availableOfArticle(a),
        sql::cancellation(a, {"exp-1", 1}),
        sql::countDeclaration("d-3"),
    };
    QStringList seen;
    for (const auto& r : reads) {
        Recordset rs;
        cn.setSql(r);
        EXPECT_TRUE(cn.GetRecordset(rs)) << r.text.toStdString() << ": " << cn.lastError().toStdString();
        seen << shown(rs);
    }
    for (const char* text :
         {"select ARTNCM as pNcm, ArtNro from ARTICULOS order by ARTNCM", "select * from CANCELACIONES"}) {
        Recordset rs;
        cn.setSql(QString::fromLatin1(text));
        EXPECT_TRUE(cn.GetRecordset(rs)) << text << ": " << cn.lastError().toStdString();
        seen << shown(rs);
    }
    return seen;
}

class ServerEngine : public ServerStock {};

} // namespace

TEST_F(ServerEngine, ListsWhatTheFileListsValueForValue) {
    QTemporaryDir dir;
    const QString file = dir.filePath("stock.db");
    ASSERT_TRUE(createLocalDatabase(file, nullptr));
    clConexion local, server;
    local.setConnectionString(connectionString(file));
    local.Connect();
    server.setConnectionString(connectionString(uri()));
    server.Connect();
    const QStringList onFile = sameDay(local);
    const QStringList onServer = sameDay(server);
    ASSERT_EQ(onFile.size(), onServer.size());
    for (qsizetype i = 0; i < onFile.size(); ++i)
        EXPECT_EQ(onServer[i], onFile[i]);
}

TEST_F(ServerEngine, AFailedStatementInASaveKeepsWhatTheStatementsBeforeItWrote) {
    clConexion cn;
    cn.setConnectionString(connectionString(uri()));
    cn.Connect();
    ASSERT_TRUE(cn.BeginTransaction());
    cn.setSql(sql::insertDeclaration("1", "D-1", "Primera", "15/01/2026"));
    EXPECT_EQ(cn.Execute(), 1);
    cn.setSql(sql::insertDeclaration("1", "d-1", "La misma en minúsculas", "15/01/2026"));
    EXPECT_EQ(cn.Execute(), 0);
    EXPECT_TRUE(cn.lastError().contains("23505")) << cn.lastError().toStdString(); // unique violation
    EXPECT_TRUE(cn.InTransaction());
    cn.setSql(sql::insertDeclaration("2", "D-2", "Segunda", "16/01/2026"));
    EXPECT_EQ(cn.Execute(), 1);
    EXPECT_TRUE(cn.CommitTransaction());
    EXPECT_EQ(query("select INTNDC from OPERACIONES order by qx_row"), (QStringList{"D-1", "D-2"}));
}

TEST_F(ServerEngine, ASaveCutOffByALostConnectionLeavesNothingAndTheNextCallGoesOn) {
    clConexion cn;
    cn.setConnectionString(connectionString(uri()));
    cn.Connect();
    const QString drop = QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                        "where application_name = 'quendarx' and datname = current_database()");
    // Restarted between two calls: the next call connects again and runs.
    exec(drop);
    Recordset rs;
    cn.setSql(sql::countDeclaration("D-1"));
    ASSERT_TRUE(cn.GetRecordset(rs)) << cn.lastError().toStdString();
    EXPECT_EQ(rs.Fields("Cant").toInt(), 0);
    // Lost in the middle of a save: the commit fails and none of it stays.
    ASSERT_TRUE(cn.BeginTransaction());
    cn.setSql(sql::insertDeclaration("1", "D-1", "Primera", "15/01/2026"));
    EXPECT_EQ(cn.Execute(), 1);
    exec(drop);
    cn.setSql(sql::insertDeclaration("2", "D-2", "Segunda", "16/01/2026"));
    EXPECT_EQ(cn.Execute(), 0);
    EXPECT_FALSE(cn.InTransaction());
    EXPECT_FALSE(cn.CommitTransaction());
    EXPECT_EQ(query("select count(*) from OPERACIONES"), QStringList{"0"});
    // And the next save connects again (once, before its transaction).
    ASSERT_TRUE(cn.BeginTransaction()) << cn.lastError().toStdString();
    cn.setSql(sql::insertDeclaration("3", "D-3", "Tercera", "17/01/2026"));
    EXPECT_EQ(cn.Execute(), 1);
    EXPECT_TRUE(cn.CommitTransaction());
    EXPECT_EQ(query("select INTNDC from OPERACIONES"), QStringList{"D-3"});
}

TEST_F(ServerEngine, ConectarDbReportsAServerThatIsDownOrSilentOrRefusesThePassword) {
    QTcpServer silent; // takes connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    QString wrong = uri();
    wrong.replace(qEnvironmentVariable("PGPASSWORD"), QStringLiteral("not-the-secret-7319"));
    // The clerk reads the reason in the regional language (C here: English); the log has
    // the server's own words. No password in either.
    const QString down = QStringLiteral("could not be established");
    const struct {
        QString location, told;
        const char* logged;
    } cases[] = {
        {QStringLiteral("postgresql://clerk:secret-4471@127.0.0.1:%1/stock").arg(closedPort), down,
         "Connection refused"},
        {QStringLiteral("postgresql://clerk:secret-4471@127.0.0.1:%1/stock").arg(silent.serverPort()), down, "timeout"},
        {wrong, QStringLiteral("refused the user name or the password"), "password authentication failed"},
        {serverUri("postgres"), QStringLiteral("has no table 'OPERACIONES'"),
         "not a stock database, no table OPERACIONES"},
    };
    LogFile log;
    for (const auto& c : cases) {
        RecordingMessageBoxes boxes;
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
        for (const char* secret : {"secret-4471", "not-the-secret-7319"})
            EXPECT_FALSE(boxes.shown[0].text.contains(QLatin1String(secret)));
    }
    for (const char* secret : {"secret-4471", "not-the-secret-7319"})
        EXPECT_FALSE(log.text().contains(QLatin1String(secret))) << log.text().toStdString();
    resetLibraryState();
}
