var af = x
=> {};
f = ()
/**/=> 1, async x
=> x
=
>} / 2 / x; a ?.
5 : b} / 2 / x
