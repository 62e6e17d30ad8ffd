/*
 * Ties the backup to one layout version: the constructor sets it, and isKnownVersion accepts no
 * other.
 */
#include "game/center/sQelBackup.h"

VX_DTI_DEFINE(sQelBackup, sBackup, 0);

sQelBackup::sQelBackup() { setVersion(parseVersion(kLayout)); }

bool sQelBackup::isKnownVersion(u32 version) const { return version == parseVersion(kLayout); }
