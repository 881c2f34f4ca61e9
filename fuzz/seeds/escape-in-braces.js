x = \u{62} in y; for (\u{61} of b);
