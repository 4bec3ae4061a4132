// How a statement for the stock file reads on the server (no server needed).
#include "data/ServerSql.h"
#include "data/Statements.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace quendarx;
using namespace quendarx::server;

TEST(ServerSql, StatementsKeepTheFileOrderAndCompareCodesWithoutLetterCase) {
    const struct {
        QString given, server;
        bool shape = true; // the parameterised form of a statement (else a text)
    } cases[] = {
        // Codes typed citext, nulls first, ties in the order written.
        {sql::cancellationsOfItem({"E", 1}).shape,
         "select INTNDC, ARTINO, ARTSNO, ARTCDS, ARTEXP, ARTCER, ARTVEN, ARTORD from CANCELACIONES  where "
         "EXTNRO = $1::citext and EXTITM = $2 order by LINORD NULLS FIRST, qx_row"},
        {sql::declarationsByDate().shape, "select * from OPERACIONES order by INTFOF NULLS FIRST, qx_row"},
        // A join: every key first, no hidden column to break ties with.
        {sql::listingOfDeclaration("E").shape,
         sql::listingOfDeclaration("E").shape.section(" where ", 0, 0) + " where " +
             "cancelaciones.INTNDC = articulos.INTNDC And cancelaciones.ARTINO = articulos.ARTINO And "
             "cancelaciones.ARTSNO = articulos.ARTSNO and EXTNRO = $1::citext order by EXTITM NULLS FIRST,"
             "cancelaciones.INTNDC NULLS FIRST,cancelaciones.ARTINO NULLS FIRST,cancelaciones.ARTSNO NULLS FIRST"},
        // No order by: the order of the file's key the rows are looked up by.
        {sql::cancellationsOfArticle({"D", 1, 0}).shape,
         "select EXTNRO, EXTITM, ARTCDS, EXTFDC from CANCELACIONES  where INTNDC = $1::citext and ARTINO = $2 "
         "and ARTSNO = $3 order by EXTNRO, EXTITM, qx_row"},
        {"select * from CANCELACIONES", "select * from CANCELACIONES order by qx_row", false},
        // Aggregates, writes and joins stay as they are; a value that is no number keeps
        // the file's refusal (the server refuses it as a number).
        {sql::maxLineOrder({"E", 1}).shape,
         "select max(LINORD) as mayor from CANCELACIONES where EXTNRO = $1::citext and EXTITM = $2"},
        {sql::updateAvailable({"D", 1, 0}, "n/d").shape,
         "update ARTICULOS set ARTDSC = (ARTCAN) - ($1) where INTNDC = $2::citext and ARTINO = $3 and ARTSNO = $4"},
        {"select EXTNRO from CANCELACIONES order by EXTITM desc, LINORD",
         "select EXTNRO from CANCELACIONES order by EXTITM desc NULLS LAST, LINORD NULLS FIRST, qx_row", false},
        // Quoted texts are never read as statement words or values.
        {"select 'order by ?' as t from OPERACIONES where INTDSC = '?'",
         "select 'order by ?' as t from OPERACIONES where INTDSC = '?' order by qx_row"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shape ? serverShape(c.given) : serverText(c.given), c.server) << c.given.toStdString();
}

TEST(ServerSql, ColumnNamesComeBackAsTheFileGivesThem) {
    EXPECT_EQ(
        spelledColumns(sql::listingOfDeclaration("E").text(),
                       {"extitm", "pintndc", "artncm", "partino", "partsno", "artcds", "artexp", "artcer", "artord"}),
        (QStringList{"EXTITM", "pINTNDC", "ARTNCM", "pARTINO", "pARTSNO", "ARTCDS", "ARTEXP", "ARTCER", "ARTORD"}));
}

TEST(ServerSql, ServerLocationsAreToldFromFilePathsAndShownWithoutTheirPassword) {
    const struct {
        QString location;
        bool server;
        QString notAFile; // part of why it cannot be a file path; "" when it can
        QString shown;
    } cases[] = {
        {"postgresql://clerk:hunter22@server:5432/stock?sslmode=require", true, "names a server",
         "postgresql://clerk@server:5432/stock?sslmode=require"},
        {" POSTGRES://server/stock?sslmode=require&PassWord=hunter22", true, "names a server",
         " POSTGRES://server/stock?sslmode=require&PassWord=***"},
        {"postgresql://clerk@server/stock?password=hunter22&sslmode=require", true, "names a server",
         "postgresql://clerk@server/stock?password=***&sslmode=require"},
        {"postgresql://clerk:hunter22@[::1:5440/stock", true, "names a server", "postgresql://clerk@[::1:5440/stock"},
        {"host=server password = 'hunter 22\\' x' dbname=stock", true, "names a server",
         "host=server password = *** dbname=stock"},
        {"  dbname = stock password=hun\\ ter22", true, "names a server", "  dbname = stock password=***"},
        {"stock.db", false, "", "stock.db"},
        {"/srv/postgresql://x", false, "", "/srv/postgresql://x"},
        {"/srv/a=b.db", false, "", "/srv/a=b.db"},
        {"--help", false, "is an option", "--help"},
        {"", false, "no file named", ""},
        {"postgresq://clerk:hunter22@server/stock", false, "neither a file path nor", "postgresq://clerk@server/stock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        EXPECT_EQ(isServerLocation(c.location), c.server);
        if (c.notAFile.isEmpty())
            EXPECT_EQ(notAFilePath(c.location), "");
        else
            EXPECT_TRUE(notAFilePath(c.location).contains(c.notAFile)) << notAFilePath(c.location).toStdString();
        EXPECT_EQ(withoutPassword(c.location), c.shown);
    }
    EXPECT_FALSE(withoutPassword("postgresql://clerk:se%20cret@server/stock").contains("cret"));
    // libpq knows the scheme only in lower case; anything else it would take for a name.
    EXPECT_EQ(libpqLocation(" POSTGRESQL://Clerk@Server/Stock "), "postgresql://Clerk@Server/Stock");
    EXPECT_EQ(libpqLocation("host=Server"), "host=Server");

    // An engine that quotes the location, or only a piece of the password, in its own words.
    const QString uri = "postgresql://clerk:hun%zzter22@server/stock";
    const QString said = "invalid percent-encoded token: \"hun%zzter22\" in \"" + uri + "\"";
    EXPECT_FALSE(hidePasswords(said, uri).contains("ter22")) << hidePasswords(said, uri).toStdString();
    EXPECT_FALSE(hidePasswords("password authentication failed for hunter 22'", "password='hunter 22\\''")
                     .contains("hunter 22"));
}
