// registry_audit [path-to-class-table]
// Compares the classes registered in this program with the class table and
// prints how many of each set are registered, then every mismatch. Exits 0
// when everything registered agrees with the table (table classes this program
// does not register are no failure), 1 on a mismatch, 2 when the table cannot
// be read or has bad lines.
#include <cstdio>

#include "engine/core/VxDTI.h"
#include "tools/registry_audit/RegistryAudit.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: registry_audit [path-to-class-table]\n");
        return 2;
    }
    const char* path = argc == 2 ? argv[1] : QEL_REGISTRY_AUDIT_TABLE;
    tools::RegistryAudit audit;
    const bool readable = audit.loadFile(path);
    for (const std::string& e : audit.loadErrors()) std::fprintf(stderr, "%s: %s\n", path, e.c_str());
    if (!readable) return 2;

    const tools::RegistryAuditResult result = audit.audit(VxDTI::getTop());
    for (const std::string& line : tools::RegistryAudit::summary(result)) std::printf("%s\n", line.c_str());
    for (const tools::RegistryMismatch& m : result.mismatches) std::printf("mismatch: %s\n", m.describe().c_str());
    if (!audit.loadErrors().empty()) return 2;
    return result.mismatches.empty() ? 0 : 1;
}
