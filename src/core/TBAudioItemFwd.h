#pragma once

#include <memory>

class TBAudioItem;
// Track records are shared by the result lists; other objects keep weak links.
using TBAudioItemPtr = std::shared_ptr<TBAudioItem>;
using TBAudioItemWeak = std::weak_ptr<TBAudioItem>;
