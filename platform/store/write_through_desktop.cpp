/*
 * Answers each write-through by reporting success before returning, without looking at the path.
 */
#include "platform/store/write_through.h"

namespace skarm {

void writeThrough(const std::string&, const WriteThroughDone& done) { done(true, "", false); }

}  // namespace skarm
