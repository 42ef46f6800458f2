/*
 * Runs the parser over the selected script, with a builder made on qeMgr.
 */
#include "BZynQEManager.h"
#include "BZynWellBuilder.h"
#include "BZynZHSParser.h"
#include "QEParser.h"

bool BZynZHSParser::ParseZHS(EZentriEnvironment environment, bool alternate) {
    if (!SelectScript(environment, alternate) || !qeMgr) return false;
    // Cannot be -1 here, since SelectScript has already succeeded.
    const int index = GetTableIndex(environment);
    BZynWellBuilder builder(*qeMgr);
    QEParser parser;
    return parser.Parse(this, builder, alternate ? s_AlternateList[index] : s_FirstList[index]);
}
