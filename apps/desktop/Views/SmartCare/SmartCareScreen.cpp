#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"

namespace korvane::desktop {

QWidget* makeSmartCareScreen(AppModel&, QWidget* parent)
{
    return new KVEmptyState(QStringLiteral("All caught up"), QStringLiteral("checkmark.shield"),
                            QStringLiteral("Nothing needs your attention right now."), std::nullopt, {}, parent);
}

void installCarePresentation(AppModel&, QMainWindow&) {}

} // namespace korvane::desktop
