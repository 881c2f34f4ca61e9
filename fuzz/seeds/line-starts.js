x = a.//c
if(b) / 2 + "/  y"
let s
-->
/ a  b/g.test(x)
if (a) let
l
/ 2
