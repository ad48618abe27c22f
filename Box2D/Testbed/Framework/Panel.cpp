// Control panel.
