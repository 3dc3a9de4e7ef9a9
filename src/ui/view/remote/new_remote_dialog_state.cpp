#include "ui/view/remote/new_remote_dialog_state.h"

#include <QJsonValue>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

NewRemoteDialogState::NewRemoteDialogState(const QList<ProviderItem>& catalogue, std::optional<QString> editRemoteName)
    : _editRemoteName(std::move(editRemoteName))
{
    _allProviders.reserve(catalogue.size());
    for (const ProviderItem& p : catalogue)
        _allProviders.append(ProviderItem::copy(p));
    setSearchText(QString());
    if (_editRemoteName)
        _remoteName = *_editRemoteName;
}

void NewRemoteDialogState::setCurrentPage(int page)
{
    _currentPage = std::clamp(page, int(providerPage), int(savePage));
}

void NewRemoteDialogState::setSearchText(const QString& text)
{
    _searchText = text;
    _selectedIndex = -1;
    if (!isEditMode()) {
        _working = ProviderItem();
        _workingPosition = -1;
    }
    _shown.clear();
    const QString needle = text.toLower();
    for (int i = 0; i < _allProviders.size(); ++i) {
        const ProviderItem& p = _allProviders.at(i);
        if (needle.isEmpty() || p.name.toLower().contains(needle) || p.description.toLower().contains(needle))
            _shown.append(i);
    }
    if (_workingPosition >= 0)
        _selectedIndex = _shown.indexOf(_workingPosition);
}

NewRemoteDialogState::Selection NewRemoteDialogState::selectProvider(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= _shown.size())
        return Selection::refused;
    const ProviderItem& picked = shownProvider(shownIndex);
    if (isEditMode() && hasProvider() && picked.name == _working.name) {
        _selectedIndex = shownIndex;
        return Selection::kept;
    }
    if (_editType && picked.name != *_editType)
        return Selection::refused;
    _selectedIndex = shownIndex;
    _workingPosition = _shown.at(shownIndex);
    _working = ProviderItem::copy(picked);
    return Selection::chosen;
}

std::optional<QString> NewRemoteDialogState::newType() const
{
    if (!isEditMode() || _editType || !hasProvider())
        return std::nullopt;
    return _working.name;
}

bool NewRemoteDialogState::prefill(const QJsonObject& config)
{
    const QJsonValue type = config.value("type"_L1);
    if (!type.isString())
        return false;
    for (int i = 0; i < _allProviders.size(); ++i) {
        if (_allProviders.at(i).name != type.toString())
            continue;
        // Prefill happens right after opening, so the shown list is still the whole catalogue.
        const int shownIndex = _shown.indexOf(i);
        if (shownIndex < 0)
            return false;
        _selectedIndex = shownIndex;
        _workingPosition = i;
        _editType = type.toString();
        _working = ProviderItem::copy(_allProviders.at(i));
        _baseline.clear();
        for (Option& o : _working.options) {
            const QJsonValue v = config.value(o.name);
            if (!v.isUndefined() && !v.isNull())
                o.valueText = v.toVariant().toString();
            _baseline.insert(o.name, o.valueText);
        }
        return true;
    }
    return false;
}

void NewRemoteDialogState::setOptionValue(int optionIndex, const QString& value)
{
    if (optionIndex >= 0 && optionIndex < _working.options.size())
        _working.options[optionIndex].valueText = value;
}

bool NewRemoteDialogState::shouldShowOption(const std::optional<QString>& providerFilter, const QString& providerValue)
{
    if (!providerFilter || providerFilter->isEmpty())
        return true;
    if (providerFilter->startsWith(u'!'))
        return !providerFilter->mid(1).split(u',').contains(providerValue);
    return providerFilter->split(u',').contains(providerValue);
}

bool NewRemoteDialogState::isOptionShown(const Option& option) const
{
    return !option.isHiddenFromConfigurator() && (!option.advanced || _showAdvanced) &&
           shouldShowOption(option.provider, providerValue());
}

QList<Example> NewRemoteDialogState::shownExamples(const Option& option) const
{
    QList<Example> out;
    const QString provider = providerValue();
    for (const Example& e : option.examples.value_or(QList<Example>())) {
        if (shouldShowOption(e.provider, provider))
            out.append(e);
    }
    return out;
}

bool NewRemoteDialogState::isRequiredAndEmpty(const Option& option) const
{
    // Advanced options count whether they are shown or not: rclone needs them all the same.
    return option.required && option.valueText.isEmpty() && !option.isHiddenFromConfigurator() &&
           shouldShowOption(option.provider, providerValue());
}

bool NewRemoteDialogState::checkComplete(int page) const
{
    switch (page) {
    case providerPage:
        return hasProvider();
    case optionsPage:
        return hasProvider() && std::none_of(_working.options.cbegin(), _working.options.cend(),
                                             [this](const Option& o) { return isRequiredAndEmpty(o); });
    case namePage:
        return !_remoteName.isEmpty() && !nameTaken();
    default:
        return false;
    }
}

QList<NewRemoteDialogState::Missing> NewRemoteDialogState::missing() const
{
    QList<Missing> out;
    if (!hasProvider()) {
        out.append({Missing::Kind::provider, {}});
        if (_remoteName.isEmpty())
            out.append({Missing::Kind::remoteName, {}});
        else if (nameTaken())
            out.append({Missing::Kind::remoteNameTaken, {}});
        return out;
    }
    if (_remoteName.isEmpty())
        out.append({Missing::Kind::remoteName, {}});
    else if (nameTaken())
        out.append({Missing::Kind::remoteNameTaken, {}});
    for (const Option& o : _working.options) {
        if (isRequiredAndEmpty(o))
            out.append({Missing::Kind::option, o.name});
    }
    return out;
}

bool NewRemoteDialogState::nameTaken() const
{
    // An edit keeps the remote's own name.
    return !isEditMode() && _takenNames.contains(_remoteName);
}
