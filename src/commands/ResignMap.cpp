// The map's signature.
#include "commands/ResignMap.h"

#include "commands/MapChange.h"
#include "map/MapCheck.h"
#include "map/MapLayout.h"
#include "map/MapView.h"
#include "map/Signature.h"

namespace sablewren {

SignatureReport ReadMapSignature(const std::string& path) {
  const MapFile map = MapFile::Open(path);
  const FileSignature s = ReadSignature(map.image());
  return {s.stored, s.computed, false};
}

SignatureReport ResignMap(const std::string& path, std::chrono::milliseconds lockWait) {
  MapState state;
  state.map = MapFile::Open(path, lockWait);
  const FileSignature s = ReadSignature(state.mapBytes());
  SignatureReport report{s.stored, s.computed, false};
  if (s.stored == s.computed) return report;
  RequireSoundStructure(state.mapBytes());  // before the view, which a damaged map cannot give
  StoreMapView(state, ReadMapView(state.mapBytes()));
  const SaveSteps plainly;
  CheckSaveSteps(state, plainly);
  MapChange change(state, plainly);
  try {
    // Only the signature's four bytes are written over the old file.
    change.edit().Store4Value(MapHeader::kSignature, s.computed);
    change.Save(state.mapStamp().size);
  } catch (...) {
    change.Undo();
    throw;
  }
  report.saved = true;
  return report;
}

}  // namespace sablewren
