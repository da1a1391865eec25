#pragma once
// File requests of the app, confined to the home directory given by
// initClash: a path from a request never reaches outside it.

#include <string>

#include <QString>

namespace corvanta::standins {

// Deletes the file, link or directory tree at path. A path that does not
// exist is not an error. Returns the empty text or the error text.
std::string deleteInsideHome(const QString& homeDir, const QString& path);

// Stands in for a geo-data download: the file named fileName directly in
// the home directory gets the current modification time. Returns the empty
// text or the error text.
std::string refreshGeoFile(const QString& homeDir, const QString& fileName);

}  // namespace corvanta::standins
