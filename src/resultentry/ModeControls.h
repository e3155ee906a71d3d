#pragma once

#include "tessaly_resultentry_export.h"

#include <functional>

namespace tessaly::component {
struct SessionState;
}

namespace tessaly::resultentry {

// What the host said of the work and what the request is, as the mode rule
// reads it.
struct TESSALY_RESULTENTRY_EXPORT WorkingMode
{
    bool clerk = false;
    bool editMode = false;
    bool verifyMode = false;
    bool resultVerified = false;
    // The form's save records the grid's values (a cut-off form): only such
    // results can be amended.
    bool valuesSaved = true;
    // The host named the employee at the keyboard, whom an amendment records.
    bool employeeNamed = true;

    static WorkingMode of(const component::SessionState &session);
};

// What the working mode allows on the result-entry window: whether the
// med-tech buttons can be reached, and whether saving is barred. A clerk never
// reaches the med-tech buttons and may not save over verified results when
// editing; a medical technologist may not save once the results are verified,
// except in edit mode, where the save amends them (asking why first).
struct TESSALY_RESULTENTRY_EXPORT ModeControls
{
    bool medTechEnabled = true;
    // Save stays disabled for the window's life, whatever re-enables the
    // action buttons later.
    bool saveLocked = false;
    // A save writes over verified results: the window asks for the reason,
    // which the laboratory records with the changes, and the laboratory
    // clears the verification.
    bool amendsVerified = false;

    // The rule without amendments: verified results stay locked.
    static ModeControls decide(bool clerk, bool editMode, bool resultVerified);
    // The rule the window follows: a medical technologist in edit mode (not
    // verify mode) may amend the verified results of a form that records its
    // values, when the host named the employee and the laboratory keeps a
    // change trail. `laboratoryKeepsTrail` is asked last, only when the rest
    // allows an amendment.
    static ModeControls decide(const WorkingMode &mode, const std::function<bool()> &laboratoryKeepsTrail);

    // After a committed amendment: the laboratory cleared the verification,
    // so later saves of the window are ordinary ones.
    void amendmentSaved() { amendsVerified = false; }

    bool operator==(const ModeControls &) const = default;
};

} // namespace tessaly::resultentry
