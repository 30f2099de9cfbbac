#include "update/updates/main/system_update_host.h"

#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "core/engine/engine_ui.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "update/msiexec/desktop_integration.h"
#include "update/msiexec/product_database.h"
#include "update/updates/main/embedded_zips.h"
#include "update/updates/update_messages.h"

namespace kestrum::update {

namespace {

bool CanShowWindows() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::string_view(platform) == "offscreen") {
        return false;
    }
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool IsProgram(const std::u16string& path) {
    return ::access(platform::ToUtf8(path).c_str(), X_OK) == 0;
}

} // namespace

std::span<const std::uint8_t> SystemUpdateHost::ZipResource(int id) {
    return EmbeddedZip(id);
}

int SystemUpdateHost::QueryProductState(std::u16string_view productCode) {
    return MsiQueryProductState(productCode);
}

ProgramRun SystemUpdateHost::Run(const std::vector<std::u16string>& argv) {
    return RunProgram(argv);
}

void SystemUpdateHost::ShowWarning(int stringId, const std::u16string& argument) {
    QString text = ui::LoadString(stringId);
    if (text.contains(QStringLiteral("%1"))) {
        text = text.arg(QString::fromStdU16String(argument));
    }
    if (CanShowWindows() && QApplication::instance() != nullptr) {
        ui::MessageBoxes::ShowText(text, core::MB_OK | core::MB_ICONWARNING, ui::LoadString(kMsgCaption), nullptr);
        return;
    }
    std::cerr << ui::LoadString(kMsgCaption).toStdString() << ": " << text.toStdString() << std::endl;
}

std::u16string FindInstaller() {
    const std::u16string beside = platform::ProgramFolder() + u"/kestrum-msiexec";
    if (IsProgram(beside)) {
        return beside;
    }
    const std::u16string installed = platform::HomeFolder() + u"/.local/bin/kestrum-msiexec";
    if (IsProgram(installed)) {
        return installed;
    }
    const std::u16string onPath = FindOnPath(u"kestrum-msiexec");
    return onPath.empty() ? beside : onPath;
}

} // namespace kestrum::update
