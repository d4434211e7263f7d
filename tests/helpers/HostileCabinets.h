#pragma once
// Cabinets whose extraction would cost without bound: many entries, and one small file
// declared deep in a large folder (everything before it must be decoded to reach it).
#include <QByteArray>

namespace testing_helpers {

// A cabinet of count empty files ("f00000", "f00001", ...), one stored folder.
QByteArray ManyEmptyFilesCabinet(int count);

// A cabinet of one stored folder of depth + 1 bytes (zeros) holding one file: the last
// byte, at offset depth.
QByteArray DeepFileCabinet(int depth);

} // namespace testing_helpers
