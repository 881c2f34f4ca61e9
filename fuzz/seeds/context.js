if (a) / b/.test(c); x = {} / 2 / y
let a
[b] = c
class A { async
*a(){} }
var of = 4; x = of / 2
function* g() { yield / a b/ }
x = ++/ b/.lastIndex
a <!--x
--> c
return 
(x)
x = / a  b/ y = (1+s)/(1-s)
