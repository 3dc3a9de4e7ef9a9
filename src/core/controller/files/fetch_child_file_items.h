#pragma once

#include "core/model/file_item_listing.h"

#include <QCoroTask>

#include <chrono>

// The entries of `folder` (its Remote and Path) through rc's operations/list, in rclone's order: only
// folders when `dirsOnly`. Up to three tries, 1 s and then 2 s apart (one without `retry`). A failure
// carries its error and no entries, so it can be told from an empty folder; a folder without Remote
// yields nothing at once.
QCoro::Task<FileItemListing> fetchChildFileItems(FileItem folder, bool dirsOnly = false, bool retry = true);

// The first wait between listing tries (each further one doubles, at most 5 s); tests shorten it.
std::chrono::milliseconds listingRetryDelay();
void setListingRetryDelay(std::chrono::milliseconds first);
