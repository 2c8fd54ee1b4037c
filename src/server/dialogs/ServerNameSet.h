#pragma once
// The names of the server's documents, upper-cased as the server compares
// them, asked for once when a naming dialog opens.

#include <QSet>
#include <QString>

class QWidget;

namespace km {

// False when the list call failed and the user gave up in the settings dialog.
bool CollectServerNames(QSet<QString>& names, QWidget* parent);

}  // namespace km
