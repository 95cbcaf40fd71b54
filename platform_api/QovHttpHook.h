#pragma once
// Fuzz targets and tests only: the one place where a POST can be answered without a server, so
// the real readers above the transport see replies no stand-in would send.
#include <functional>

#include "QovHttp.h"

namespace qovhttp {

using TPostHandler = std::function<TResponse(const TRequest&)>;
// While set, Post hands every request to handler instead of the network; empty restores it.
void SetPostHandlerForTests(TPostHandler handler);

}  // namespace qovhttp
