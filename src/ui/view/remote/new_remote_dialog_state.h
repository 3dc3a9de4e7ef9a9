#pragma once

#include "core/model/provider_item.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the new-remote wizard holds while it is open: the back ends it offers (its own deep copies of
// rclone's descriptions, so a cancelled wizard leaves the loaded catalogue as it was), the chosen back
// end with the values typed for its options, and the remote's name. No widgets: the pages read it and
// report the user's input to it.
class NewRemoteDialogState {
public:
    enum Page { providerPage = 1, optionsPage = 2, namePage = 3, savePage = 4 };

    // One entry of the Save page's list of what is still missing.
    struct Missing {
        enum class Kind { provider, remoteName, remoteNameTaken, option };
        Kind kind;
        QString optionName; // for Kind::option
        bool operator==(const Missing&) const = default;
    };

    NewRemoteDialogState(const QList<ProviderItem>& catalogue, std::optional<QString> editRemoteName);

    bool isEditMode() const { return _editRemoteName.has_value(); }
    const std::optional<QString>& editRemoteName() const { return _editRemoteName; }

    int currentPage() const { return _currentPage; }
    void setCurrentPage(int page);

    // Page 1. The search matches name or description, letter case ignored; every change of it drops the
    // chosen back end together with the values typed for it, except in edit mode, where the remote's
    // values stay (a keystroke must not wipe its credentials).
    const QList<ProviderItem>& allProviders() const { return _allProviders; }
    QList<int> shownProviders() const { return _shown; } // positions in allProviders()
    const ProviderItem& shownProvider(int shownIndex) const { return _allProviders.at(_shown.at(shownIndex)); }
    const QString& searchText() const { return _searchText; }
    void setSearchText(const QString& text);
    int selectedIndex() const { return _selectedIndex; } // in the shown list; -1 for none
    enum class Selection { chosen, kept, refused };
    // Starts the back end at that position afresh from its defaults, also when it was chosen already.
    // Edit mode: the remote's own back end keeps its values (kept), and another back end than the one
    // the remote was read with is refused: its old keys and secrets would stay under the new type.
    Selection selectProvider(int shownIndex);
    bool hasProvider() const { return !_working.name.isEmpty(); }

    // Edit mode: takes the remote's configuration (config/get). Chooses the first back end of its
    // "type" and sets the options the configuration names; false (and nothing chosen) when the type is
    // missing or not offered.
    bool prefill(const QJsonObject& config);
    // Edit mode: the values the edit started from, which an update compares with.
    const QHash<QString, QString>& baseline() const { return _baseline; }
    // Edit mode: the back end to set, when the remote's own could not be read and one was chosen.
    std::optional<QString> newType() const;

    // Page 2.
    const ProviderItem& workingProvider() const { return _working; }
    void setOptionValue(int optionIndex, const QString& value);
    // The value of the chosen back end's option "provider"; empty without one. It decides which
    // options apply.
    QString providerValue() const { return _working.providerValue(); }
    bool showAdvanced() const { return _showAdvanced; }
    void setShowAdvanced(bool show) { _showAdvanced = show; }
    // Whether the option has a row on page 2 now. Options rclone hides from its configurator never do.
    bool isOptionShown(const Option& option) const;
    // The examples of the option that apply to the provider value, as options do.
    QList<Example> shownExamples(const Option& option) const;
    // An option applies to every provider value when its filter is absent or empty; "a,b" applies to a
    // and b only, "!a,b" to every value but a and b. Items are compared whole, letter case included.
    static bool shouldShowOption(const std::optional<QString>& providerFilter, const QString& providerValue);

    // Page 3.
    const QString& remoteName() const { return _remoteName; }
    void setRemoteName(const QString& name) { _remoteName = name; }
    // The names of the remotes rclone has (as last read): a new remote must not take one of them, since
    // rclone would replace that remote with it. Letter case counts, as it does for rclone.
    void setTakenNames(const QStringList& names) { _takenNames = names; }
    bool nameTaken() const;

    // Whether a page counts as done in the step titles; it blocks nothing. Page 4 never does.
    bool checkComplete(int page) const;
    // What page 4 lists as missing, in its order; empty when the remote can be saved.
    QList<Missing> missing() const;
    bool saveable() const { return hasProvider() && missing().isEmpty(); }

private:
    bool isRequiredAndEmpty(const Option& option) const;

    std::optional<QString> _editRemoteName;
    int _currentPage = providerPage;
    QList<ProviderItem> _allProviders;
    QList<int> _shown;
    QString _searchText;
    int _selectedIndex = -1;
    ProviderItem _working;
    int _workingPosition = -1; // in allProviders()
    QHash<QString, QString> _baseline;
    std::optional<QString> _editType;
    bool _showAdvanced = false;
    QString _remoteName;
    QStringList _takenNames;
};
