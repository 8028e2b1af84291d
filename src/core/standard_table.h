#pragma once
// The starter's parameter registers 1000..1957 as table data, walked through the row builder.
#include "firmware_table.h"
#include "parameter_table.h"

namespace zrv {

// Appends or refills the rows of the variant for firmwareIndex.
void BuildStandardTable(ParameterTable& table, bool firstBuild, int firmwareIndex, const ModelDefaults& model);
// Builds every row's pick list from its PrmListId (items outside a row's range are left out).
void BuildStandardLists(ParameterTable& table, int firmwareIndex);

} // namespace zrv
