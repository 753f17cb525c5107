#pragma once
// A program folder of its own for each settings test: BaseFolder and TELO.CFG in a
// temporary folder, a key file of its own, and message boxes answered by the test.
#include "TestSupport.h"

#include "core/Settings.h"
#include "platform/DataProtection.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zelvar::test {

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBase_ = BaseFolder;
        savedConfig_ = ConfigFileName;
        BaseFolder = folder.path() + QStringLiteral("/");
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        platform::DataProtection::setKeyFilePath(folder.file(QStringLiteral("config/telo.key")));
        previousHandler_ = platform::setMessageHandler([this](const platform::MessageRequest& r) {
            messages.append(r.caption + QStringLiteral(": ") + r.text);
            return answer;
        });
    }
    void TearDown() override
    {
        platform::setMessageHandler(previousHandler_);
        platform::DataProtection::setKeyFilePath(QString());
        BaseFolder = savedBase_;
        ConfigFileName = savedConfig_;
    }

    // Writes TELO.CFG from lines (CR LF, Shift-JIS).
    void writeConfig(const QStringList& lines) const
    {
        QFile f(ConfigFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(platform::toSjis(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    QByteArray configBytes() const
    {
        QFile f(ConfigFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString configText() const { return platform::fromSjis(configBytes()); }

    TempFolder folder;
    QStringList messages;
    int answer = platform::IDYES;

private:
    QString savedBase_;
    QString savedConfig_;
    platform::MessageHandler previousHandler_;
};

} // namespace zelvar::test
