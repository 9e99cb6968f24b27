#pragma once

namespace kova {

class TData1;
class TF_EFFECTIF;

// "Import Excel" and "Transfert vers Excel" of the staff screen.
void wireStaffSheets(TF_EFFECTIF& screen, TData1& data1);

} // namespace kova
