#pragma once
// The editors over the controller fixture: the stand-in core, a temporary
// home with the real database, and the editors' services pointed at the
// fixture's controller, core and a script engine whose time limit is short.

#include <QFile>

#include "base/yaml.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "core/profile_files.h"
#include "editors/scripts/editor_services.h"
#include "platform/script_engine.h"
#include "window/controller_fixture.h"

namespace corvanta::editors::test {

using namespace std::chrono_literals;

// The process engine with every run held to a short limit on the current scheduler.
class ShortLimitEngine final : public platform::ScriptEngine {
public:
    QCoro::Task<std::optional<QString>> evaluateToJson(QString source, std::chrono::milliseconds) override
    {
        return inner.evaluateToJson(std::move(source), 500ms);
    }
    platform::JsScriptEngine inner;
};

class EditorsFixture : public corvanta::test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        profileCore = std::make_unique<core::ControllerProfileCore>(*controller);
        services.applyProfile = [this] { return app->applyProfile(); };
        services.reapplyProfile = [this] { return app->applyProfile(false, true); };
        services.profileCore = profileCore.get();
        services.engine = &engine;
    }
    void TearDown() override
    {
        engine.inner.shutdown();
        ControllerFixture::TearDown();
    }

    // The configuration the core was last set up with.
    base::Json coreConfig() const
    {
        QFile file(core::coreConfigFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString()));
    }

    // addProfile, and its row stored before the test goes on (a live query
    // that answers across the write could otherwise drop it from the list).
    void addStoredProfile(std::int64_t id, bool current = true)
    {
        addProfile(id, current);
        ASSERT_TRUE(waitFor([&] {
            for (const core::Profile& p : corvanta::test::runTask(db->profilesDao().orderedProfiles()))
                if (p.id == id)
                    return true;
            return false;
        }));
    }

    // Events and the clock until pred holds (the clock moves while the core is idle).
    template <typename Pred>
    bool waitFor(Pred pred)
    {
        return advanceUntil(pred, 50ms, 400);
    }

    std::unique_ptr<core::ControllerProfileCore> profileCore;
    ShortLimitEngine engine;
    EditorServices services;
};

}  // namespace corvanta::editors::test
