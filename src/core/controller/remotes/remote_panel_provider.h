#pragma once

#include "core/controller/remotes/fetch_remote_list.h"

// The holder through which views follow the list of remotes: the one FetchRemoteList, which notifies
// (changed()) after every refresh of its list.
inline FetchRemoteList& fetchRemoteListProvider()
{
    return FetchRemoteList::instance();
}
