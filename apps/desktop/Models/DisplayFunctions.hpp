#pragma once

namespace korvane::desktop {
}
