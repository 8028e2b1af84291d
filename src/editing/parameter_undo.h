#pragma once
// Undo and redo of the user's parameter edits. An edit (the page editor, "Take selected", the
// wizard's take-over, "Restore defaults") runs between begin() and commit(): the values of the
// active control-mode column before and after become one step, named after what changed
// ("Line Voltage 4,160 → 6,600", or "Take selected (3 parameters)"). Undo and redo put one
// side back as a user edit; a step that no longer fits the catalogue (another firmware was
// selected since) clears the history instead. Reading from the starter or opening a file starts
// a new history (clear()).
#include "project.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zrv {

class ParameterUndo : public QObject {
    Q_OBJECT
public:
    explicit ParameterUndo(Project& project, QObject* parent = nullptr);

    // The values as they are now become the "before" of the edit that follows.
    void begin();
    // The edit since begin() becomes a step when it changed a value, named after the parameter
    // when it was one ("Motor FLA 100 → 125"), after `what` and the count when several ("Take
    // selected (3 parameters)"); a command named by `what` leads the name of a single edit too
    // ("Restore defaults: Motor FLA 125 → 100"). True when a step was added.
    bool commit(const QString& what);
    // Both in one: runs `edit` between begin() and commit(what).
    template <typename F>
    auto record(const QString& what, F&& edit)
    {
        begin();
        if constexpr (std::is_void_v<decltype(edit())>) {
            edit();
            commit(what);
        } else {
            auto result = edit();
            commit(what);
            return result;
        }
    }

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < static_cast<int>(m_steps.size()); }
    // "Undo Line Voltage 4,160 → 6,600"; empty when there is nothing to undo.
    QString undoText() const;
    QString redoText() const;
    bool undo();
    bool redo();
    void clear();
    int count() const { return static_cast<int>(m_steps.size()); }

    // After undo or redo: the views refresh (the overview, the page editor's limits).
    std::function<void()> applied;

Q_SIGNALS:
    void changed();

private:
    struct Snapshot {
        int firmware = -1;
        int mode = 0;
        std::vector<std::int64_t> values;
        bool operator==(const Snapshot&) const = default;
    };
    struct Step {
        QString name;
        Snapshot before, after;
    };
    Snapshot snapshot() const;
    bool apply(const Snapshot& s);
    QString nameOf(const Snapshot& before, const Snapshot& after, const QString& what) const;

    Project& m_project;
    std::vector<Step> m_steps;
    int m_index = 0; // steps below it are done
    std::optional<Snapshot> m_pending;
};

} // namespace zrv
