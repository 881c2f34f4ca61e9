s 1// line
<!-- h
x
a = 1 /* c */ <!-- h
x
