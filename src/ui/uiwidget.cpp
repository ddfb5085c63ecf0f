#include "ui/uiwidget.h"

#include "core/stats.h"

UIWidget::UIWidget()
{
    g_stats.addWidget(this);
}

UIWidget::~UIWidget()
{
    g_stats.removeWidget(this);
}
