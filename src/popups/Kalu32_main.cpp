// Kalu32: the pop-up dialogs library. Its exports live in the popups folder.
