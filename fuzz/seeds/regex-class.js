/[/]/.test(x) / 2 // c
