#pragma once
// CabWriter: writes MSZIP cabinets (the packages tessaro installs) from files on disk, for
// the authoring tools.
#include "platform/errors.h"

#include <QString>
#include <vector>

namespace cab {

// A cabinet that could not be written (a missing input, a name the cabinet cannot hold, a
// file system error); what() says which.
class CabWriteError : public platform::KorrixError {
public:
    using platform::KorrixError::KorrixError;
};

class CabWriter {
public:
    // Adds the file at diskPath under nameInCabinet ("/" or "\" separate folders; stored
    // with "\"). Each file keeps its last-write time, stored as UTC.
    void Add(const QString& diskPath, const QString& nameInCabinet);

    // Writes all added files, in the order added, into one MSZIP folder at outPath; the
    // file appears under that name only when complete. Throws CabWriteError.
    void Write(const QString& outPath) const;

private:
    struct Item {
        QString diskPath;
        QString name;
    };
    std::vector<Item> items_;
};

} // namespace cab
